// Preloaded into a game to stop it as a crash would: with SIGKILL, on entering the Nth call that
// changes a file of one folder (CRASH_DIR), N being CRASH_AT. Calls that take a path count when
// the path lies in the folder; calls on an open file count when the file does. The journal's
// periodic sync, whose moment depends on the clock, is left out so that N names the same call
// in every run.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>
#include <atomic>

namespace {

std::atomic<long> calls;

const char* folder(void) {
  static const char* dir;
  if (dir == nullptr) dir = getenv("CRASH_DIR");
  return dir;
}

int in_folder(const char* path) {
  const char* dir = folder();
  if (dir == nullptr || path == nullptr) return 0;
  char full[PATH_MAX];
  if (path[0] != '/') {
    if (getcwd(full, sizeof full) == nullptr) return 0;
    strncat(full, "/", sizeof full - strlen(full) - 1);
    strncat(full, path, sizeof full - strlen(full) - 1);
    path = full;
  }
  const size_t n = strlen(dir);
  return strncmp(path, dir, n) == 0 && (path[n] == '/' || path[n] == '\0');
}

int fd_in_folder(int fd) {
  char link[64];
  char target[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return 0;
  target[n] = '\0';
  return in_folder(target);
}

void count(int changes_the_folder) {
  if (!changes_the_folder) return;
  const char* at = getenv("CRASH_AT");
  if (at != nullptr && calls.fetch_add(1) + 1 == atol(at)) raise(SIGKILL);
}

#define REAL(name) (reinterpret_cast<__typeof__(&name)>(dlsym(RTLD_NEXT, #name)))

int writes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const auto mode = static_cast<mode_t>(va_arg(args, unsigned));
  va_end(args);
  count(writes(flags) && in_folder(path));
  return REAL(open)(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const auto mode = static_cast<mode_t>(va_arg(args, unsigned));
  va_end(args);
  count(writes(flags) && in_folder(path));
  return REAL(open64)(path, flags, mode);
}

int rename(const char* from, const char* to) {
  count(in_folder(from) || in_folder(to));
  return REAL(rename)(from, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  count(in_folder(from) || in_folder(to));
  return REAL(renameat2)(from_dir, from, to_dir, to, flags);
}

int unlink(const char* path) {
  count(in_folder(path));
  return REAL(unlink)(path);
}

ssize_t write(int fd, const void* bytes, size_t n) {
  count(fd_in_folder(fd));
  return REAL(write)(fd, bytes, n);
}

int ftruncate(int fd, off_t length) {
  count(fd_in_folder(fd));
  return REAL(ftruncate)(fd, length);
}

int fsync(int fd) {
  count(fd_in_folder(fd));
  return REAL(fsync)(fd);
}

}  // extern "C"
