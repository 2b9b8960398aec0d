/*
 * Starts the replay program with its standard error sent to a scratch file, waits for it to end or
 * kills it at the time-out, then reaps it and collects its status, memory peak and error text.
 */
#include "support/replay_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "support/test_support.h"

extern char** environ;

namespace replay_child {
namespace {

// Makes the null-terminated array that posix_spawn expects. The pointers lead into the caller's
// strings, which must stay alive and unchanged while the array is in use.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

Outcome run(const std::vector<std::string>& args, const std::vector<std::string>& extra_env,
            std::chrono::seconds timeout) {
  // Removed only on return, after the error text has been read from it.
  const test_support::ScratchDir scratch;
  const std::string errors_path = (scratch.path() / "stderr").string();

  std::vector<std::string> argv_strings{REPLAY_BINARY};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
  env_strings.insert(env_strings.end(), extra_env.begin(), extra_env.end());
  // Taken once both lists are complete, since growing a list could move its strings and leave
  // these pointers dangling.
  auto argv = pointers(argv_strings);
  auto envp = pointers(env_strings);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (spawned != 0) throw std::runtime_error(std::string("cannot start replay: ") + std::strerror(spawned));

  Outcome outcome;
  // The process's descriptor becomes readable when it ends: wait for that, up to the time-out.
  const int pid_fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pid_fd >= 0) {
    pollfd ended{pid_fd, POLLIN, 0};
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
    // Zero means that the time ran out. The child has not been reaped yet, so its pid cannot have
    // passed to another process.
    if (poll(&ended, 1, static_cast<int>(ms)) == 0) {
      kill(pid, SIGKILL);
      outcome.timed_out = true;
    }
    close(pid_fd);
  }
  int wait_status = 0;
  rusage usage{};
  // Reaps the child, killed or not, and gives the usage of this child alone, not a maximum over
  // earlier ones.
  wait4(pid, &wait_status, 0, &usage);
  if (WIFEXITED(wait_status)) outcome.status = WEXITSTATUS(wait_status);
  // A child killed at the time-out by SIGKILL, signal 9, reports 137.
  if (WIFSIGNALED(wait_status)) outcome.status = 128 + WTERMSIG(wait_status);
  outcome.peak_rss_kb = usage.ru_maxrss;
  outcome.errors = test_support::read_file(errors_path);
  return outcome;
}

}  // namespace replay_child
