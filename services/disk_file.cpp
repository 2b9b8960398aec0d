#include "services/disk_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <utility>

namespace services::disk {
namespace {

constexpr char end_mark = 26;
constexpr off_t record_size = 128;
// Far beyond any file the games keep; a bound so that a device posing as a file cannot
// read forever.
constexpr std::size_t largest_text = std::size_t{64} << 20;
constexpr mode_t new_file_permissions = 0666;

}  // namespace

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

Descriptor::Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool Descriptor::close() {
  const int fd = std::exchange(fd_, -1);
  // After an interrupted close the descriptor is gone on this system; only real failures count.
  return fd < 0 || ::close(fd) == 0 || errno == EINTR;
}

Descriptor open_for_reading(const std::string& host) {
  return Descriptor(::open(host.c_str(), O_RDONLY | O_CLOEXEC));
}

Descriptor open_for_writing(const std::string& host, bool truncate) {
  const int flags = (truncate ? O_WRONLY | O_TRUNC : O_RDWR) | O_CREAT | O_CLOEXEC;
  return Descriptor(::open(host.c_str(), flags, new_file_permissions));
}

std::optional<std::string> read_text(const Descriptor& file) {
  std::string text;
  std::array<char, 4096> chunk{};
  for (;;) {
    const ssize_t got = ::read(file.get(), chunk.data(), chunk.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) return text;
    const auto* begin = chunk.data();
    const auto* end = begin + got;
    const auto* mark = std::find(begin, end, end_mark);
    text.append(begin, mark);
    if (mark != end) return text;
    if (text.size() > largest_text) return std::nullopt;
  }
}

bool position_for_append(const Descriptor& file) {
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return false;
  // A device has no records to look into: writing simply goes on.
  if (!S_ISREG(info.st_mode) || info.st_size == 0) return true;
  const off_t last_record = (info.st_size - 1) / record_size * record_size;
  std::array<char, record_size> record{};
  const auto wanted = static_cast<std::size_t>(info.st_size - last_record);
  std::size_t got = 0;
  while (got < wanted) {
    const ssize_t n = ::pread(file.get(), record.data() + got, wanted - got,
                              last_record + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  const auto* mark = std::find(record.data(), record.data() + wanted, end_mark);
  if (mark != record.data() + wanted) {
    if (::ftruncate(file.get(), last_record + (mark - record.data())) != 0) return false;
  }
  return ::lseek(file.get(), 0, SEEK_END) >= 0;
}

bool write_all(const Descriptor& file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(file.get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool sync(const Descriptor& file) {
  return ::fsync(file.get()) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP;
}

void sync_directory() {
  Descriptor dir(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.is_open()) ::fsync(dir.get());
}

}  // namespace services::disk
