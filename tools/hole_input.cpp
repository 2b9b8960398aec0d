/*
 * Reads one hole file whole into memory, or returns the reason it could not. The path is opened
 * once, and the kind test, size test and reads all use that descriptor, so the file tested is the
 * file read. Every return path closes it.
 */
#include "tools/hole_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tools::hole_check {

namespace {

class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time.
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

ReadFailure too_large() {
  return {"more than " + std::to_string(max_hole_bytes) + " bytes, too large for a hole file"};
}

}  // namespace

std::variant<std::string, ReadFailure> read_hole_file(const std::filesystem::path& file) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  const OpenFile in(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (in.get() < 0) {
    if (errno == ENOENT) return ReadFailure{"no such file"};
    return ReadFailure{std::strerror(errno)};
  }
  struct stat info {};
  if (::fstat(in.get(), &info) != 0) return ReadFailure{std::strerror(errno)};
  if (!S_ISREG(info.st_mode)) return ReadFailure{"it is " + kind_of(info.st_mode) + ", not a regular file"};
  if (info.st_size > static_cast<off_t>(max_hole_bytes)) {
    return too_large();
  }
  // The size is checked again while reading: the file may grow after fstat.
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
    // A signal can interrupt read before any byte arrives; that is no failure, so the read is
    // tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return ReadFailure{std::strerror(errno)};
    // Zero means end of file, so an empty file gives an empty string, not a failure.
    if (got == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
    // Tested after each append, so the string passes the limit by at most one buffer; exactly
    // max_hole_bytes is still accepted.
    if (bytes.size() > max_hole_bytes) return too_large();
  }
}

}  // namespace tools::hole_check
