// Reading the tools' small input files without trusting what the path names: a folder, a FIFO
// or a device must not block the tool or feed it without end.
#include "tools/replay_core_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>


namespace tools {
namespace {

// Closes the descriptor whichever way the read ends.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string size_text(std::size_t bytes) {
  constexpr std::size_t mebibyte = 1 << 20;
  if (bytes % mebibyte == 0) return std::to_string(bytes / mebibyte) + " MB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

std::string read_small_file(const std::filesystem::path& path, std::size_t most, const std::string& what) {
  const std::string named = what + " " + path.string();
  // Without O_NONBLOCK, opening a FIFO that no one writes to would wait for ever.
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) throw std::runtime_error("cannot read " + named + ": " + std::strerror(errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) throw std::runtime_error("cannot read " + named + ": " + std::strerror(errno));
  if (S_ISDIR(info.st_mode)) throw std::runtime_error(named + " is a folder, not a file");
  if (!S_ISREG(info.st_mode)) throw std::runtime_error(named + " is not a regular file");
  const std::string too_large = named + " is larger than " + size_text(most);
  if (static_cast<std::uintmax_t>(info.st_size) > most) throw std::runtime_error(too_large);

  // The file may still grow while it is read: read one byte past the bound to tell.
  std::string text(most + 1, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("cannot read " + named + ": " + std::strerror(errno));
    }
    got += static_cast<std::size_t>(n);
  }
  if (got > most) throw std::runtime_error(too_large);
  text.resize(got);
  return text;
}

}  // namespace tools
