#include "tools/replay/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/descriptor.h"

namespace tools {
namespace {

using platform::Descriptor;

ReadRefusal system_error() { return {NotRead::system_error, errno}; }

NotRead kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return NotRead::folder;
  if (S_ISFIFO(mode)) return NotRead::fifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return NotRead::device;
  if (S_ISSOCK(mode)) return NotRead::socket;
  return NotRead::other_kind;
}

std::string size_text(std::size_t bytes) {
  constexpr std::size_t mebibyte = 1 << 20;
  if (bytes % mebibyte == 0) return std::to_string(bytes / mebibyte) + " MB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

std::variant<std::string, ReadRefusal> read_bounded_file(const std::filesystem::path& path, std::size_t most) {
  // Without O_NONBLOCK, opening a FIFO that no one writes to would wait for ever.
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return system_error();
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return system_error();
  if (!S_ISREG(info.st_mode)) return ReadRefusal{kind_of(info.st_mode)};
  if (static_cast<std::uintmax_t>(info.st_size) > most) return ReadRefusal{NotRead::too_large};

  // The file may still grow while it is read: read one byte past the bound to tell.
  std::string bytes(most + 1, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return system_error();
    }
    got += static_cast<std::size_t>(n);
  }
  if (got > most) return ReadRefusal{NotRead::too_large};
  bytes.resize(got);
  return bytes;
}

std::string read_small_file(const std::filesystem::path& path, std::size_t most, const std::string& what) {
  auto read = read_bounded_file(path, most);
  if (auto* bytes = std::get_if<std::string>(&read)) return std::move(*bytes);
  const std::string named = what + " " + path.string();
  const ReadRefusal refusal = std::get<ReadRefusal>(read);
  switch (refusal.why) {
    case NotRead::system_error: throw std::runtime_error("cannot read " + named + ": " + std::strerror(refusal.error));
    case NotRead::folder: throw std::runtime_error(named + " is a folder, not a file");
    case NotRead::too_large: throw std::runtime_error(named + " is larger than " + size_text(most));
    default: throw std::runtime_error(named + " is not a regular file");
  }
}

void check_output_file(const std::filesystem::path& path) {
  // Opened without waiting: a FIFO with no reader would hold an ordinary open for ever.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == ENXIO) throw std::runtime_error("cannot write " + path.string() + ": it is a FIFO, not a file");
    throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
  }
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  if (!regular) throw std::runtime_error("cannot write " + path.string() + ": it is not a regular file");
}

}  // namespace tools
