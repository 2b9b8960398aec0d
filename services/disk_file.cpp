#include "services/internal/disk_file.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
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

Refusal refusal_from_errno() {
  switch (errno) {
    case ENOENT: return Refusal::missing;
    case ENOSPC:
    case EDQUOT: return Refusal::no_room;
    case ENXIO:  // a FIFO with no reader, a device that is not there
    case ENODEV:
    case EISDIR: return Refusal::not_a_file;
    default: return Refusal::denied;
  }
}

namespace {

bool is_link(const std::string& host) {
  struct stat info {};
  return ::lstat(host.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool is_dangling_link(const std::string& host) {
  struct stat info {};
  return is_link(host) && ::stat(host.c_str(), &info) != 0 && errno == ENOENT;
}

// Keeps `fd` only if it is a regular file (and, for reading, one of a sensible size).
Opened checked(int fd, const std::string& host, bool reading) {
  if (fd < 0) {
    return {Descriptor(), errno == ENOENT && is_dangling_link(host) ? Refusal::dangling_link : refusal_from_errno()};
  }
  Descriptor file(fd);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return {Descriptor(), refusal_from_errno()};
  if (!S_ISREG(info.st_mode)) return {Descriptor(), Refusal::not_a_file};
  if (reading && static_cast<std::uintmax_t>(info.st_size) > largest_text) {
    return {Descriptor(), Refusal::too_large};
  }
  return {std::move(file), Refusal::none};
}

std::optional<mode_t> permissions_of(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info.st_mode & 07777;
}

}  // namespace

// O_NONBLOCK only matters while opening: it keeps a FIFO or a device from holding the game up
// before fstat can refuse it. On a regular file it changes nothing.
Opened open_for_reading(const std::string& host) {
  return checked(::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC), host, true);
}

Opened open_for_writing(const std::string& host, bool truncate) {
  if (is_dangling_link(host)) return {Descriptor(), Refusal::dangling_link};
  const int flags = (truncate ? O_WRONLY : O_RDWR) | O_CREAT | O_NONBLOCK | O_CLOEXEC;
  Opened opened = checked(::open(host.c_str(), flags, new_file_permissions), host, false);
  // Cut only once the file is known to be a regular one.
  if (opened.file.is_open() && truncate && ::ftruncate(opened.file.get(), 0) != 0) {
    return {Descriptor(), refusal_from_errno()};
  }
  return opened;
}

std::optional<std::string> final_target(const std::string& host) {
  if (!is_link(host)) return host;
  std::error_code ec;
  const auto target = std::filesystem::canonical(host, ec);
  if (ec) return std::nullopt;
  return target.string();
}

std::string link_text(const std::string& host) {
  std::error_code ec;
  return std::filesystem::read_symlink(host, ec).string();
}

std::string folder_of(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

Refusal replaceable(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno == ENOENT ? Refusal::none : refusal_from_errno();
  return S_ISREG(info.st_mode) ? Refusal::none : Refusal::not_a_file;
}

namespace {

constexpr int private_letters = 6;

// Whether `name` is one that create_private makes for `stem` and `extension`.
bool private_name_of(const std::string& name, const std::string& stem, std::string_view extension) {
  const std::size_t length = stem.size() + 1 + private_letters + extension.size();
  if (name.size() != length || name.compare(0, stem.size(), stem) != 0 || name[stem.size()] != '-' ||
      !name.ends_with(extension)) {
    return false;
  }
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem.size() + 1),
                     name.begin() + static_cast<std::ptrdiff_t>(stem.size() + 1 + private_letters),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

void remove_stale_private(const std::string& beside, std::string_view extension) {
  const std::filesystem::path place(beside);
  const std::string stem = place.stem().string();
  std::error_code error;
  const std::filesystem::path folder = place.parent_path().empty() ? "." : place.parent_path();
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (!private_name_of(entry.path().filename().string(), stem, extension)) continue;
    const Descriptor file(::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!file.is_open() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    // Held: a program is writing it now.
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
    ::unlink(entry.path().c_str());
  }
}

std::optional<PrivateFile> create_private(const std::string& beside, std::string_view extension) {
  constexpr int attempts = 100;
  const std::filesystem::path place(beside);
  const std::string stem = place.stem().string();
  const auto permissions = permissions_of(beside);
  std::random_device random;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    char letters[16];
    std::snprintf(letters, sizeof letters, "-%06x", random() & 0xFFFFFFu);
    const std::string path = (place.parent_path() / (stem + letters + std::string(extension))).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, new_file_permissions);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    PrivateFile made{Descriptor(fd), path};
    // Held while it is written, so that a later save can tell it from one left by a crash.
    ::flock(made.file.get(), LOCK_EX | LOCK_NB);
    if (permissions) ::fchmod(made.file.get(), *permissions);
    return made;
  }
  errno = EEXIST;
  return std::nullopt;
}

std::optional<Version> version_of(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return Version{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                 static_cast<std::int64_t>(info.st_size),
                 static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

bool rename_over(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

bool rename_new(const std::string& from, const std::string& to) {
#if defined(RENAME_NOREPLACE)
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
#else
  // A host without the atomic form (the browser's file system) runs one program at a time, so
  // looking first cannot race with another writer.
  struct stat info {};
  if (::lstat(to.c_str(), &info) == 0) {
    errno = EEXIST;
    return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

bool create_empty(const std::string& path, const std::string& like) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, new_file_permissions);
  if (fd < 0) return false;
  const Descriptor made(fd);
  if (const auto permissions = permissions_of(like)) ::fchmod(made.get(), *permissions);
  return true;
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
  if (info.st_size == 0) return true;
  const off_t last_record = (info.st_size - 1) / record_size * record_size;
  std::array<char, record_size> record{};
  const auto wanted = static_cast<std::size_t>(info.st_size - last_record);
  std::size_t got = 0;
  while (got < wanted) {
    const ssize_t n = ::pread(file.get(), record.data() + got, wanted - got, last_record + static_cast<off_t>(got));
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

void sync_directory(const std::string& folder) {
  const Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.is_open()) ::fsync(dir.get());
}

Opened open_lock_file(const std::string& path) {
  constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | flags, new_file_permissions);
  // A lock file made by another user, or in a folder that takes no new files, still locks:
  // the lock needs no right to write.
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    const int refused = errno;
    fd = ::open(path.c_str(), O_RDONLY | flags);
    if (fd < 0 && errno == ENOENT) errno = refused;  // it was the making that failed
  }
  return checked(fd, path, false);
}

LockResult try_lock(const Descriptor& lock) {
  for (;;) {
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) return LockResult::taken;
    if (errno == EWOULDBLOCK) return LockResult::busy;
    if (errno != EINTR) return LockResult::failed;
  }
}

}  // namespace services::disk
