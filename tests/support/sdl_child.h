#pragma once
// A program that a test of the window back end runs beside itself (a game, a display server),
// with the environment the test gives it and one of its outputs read back through a pipe.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace sdl_test {

// This process's environment without the variables named in `drop`, with `add` ("NAME=value") after.
inline std::vector<std::string> environment(const std::vector<std::string>& drop, const std::vector<std::string>& add) {
  std::vector<std::string> result;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry = *e;
    const std::string_view name = entry.substr(0, entry.find('='));
    bool dropped = false;
    for (const auto& d : drop) dropped = dropped || name == d;
    if (!dropped) result.emplace_back(entry);
  }
  result.insert(result.end(), add.begin(), add.end());
  return result;
}

class Child {
 public:
  // Starts `argv` with `env`, standard input and output on /dev/null, and its descriptor
  // `captured` (standard error, or a descriptor the program is told to write to) on a pipe.
  // Standard error goes to /dev/null unless captured.
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, int captured) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (captured != STDERR_FILENO) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], captured);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out_ = fds[0];
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }

  // Reads the captured output until it holds `wanted` (anything, if empty) followed by a line
  // end, or until the program closes it, or until `give_up`. What was read is in output().
  void read_until(std::string_view wanted, std::chrono::steady_clock::time_point give_up) {
    while (out_ >= 0) {
      const auto at = output_.find(wanted);
      if (at != std::string::npos && output_.find('\n', at) != std::string::npos && !wanted.empty()) return;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
      if (left.count() <= 0) return;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[512];
      const ssize_t n = read(out_, buffer, sizeof buffer);
      if (n <= 0) {
        close(out_);
        out_ = -1;
      } else {
        output_.append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  const std::string& output() const { return output_; }

  // The program's exit status once it has ended by `give_up`, else nothing (and it is still running).
  std::optional<int> exit_status(std::chrono::steady_clock::time_point give_up) {
    for (;;) {
      int status = 0;
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() > give_up) return std::nullopt;
      // A child's end has no descriptor to wait on here: look again shortly.
      usleep(2000);
    }
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string output_;
};

}  // namespace sdl_test
