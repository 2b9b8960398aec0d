// The host's files on a POSIX system (Linux, and the browser's file system under Emscripten).
// The calls are the plain libc ones (open, write, ftruncate, fsync, rename, renameat2, unlink),
// which is also what the crash test intercepts to stop a program at a chosen one.
#include "platform/host_files.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>

namespace platform::host {
namespace {

namespace fs = std::filesystem;

// Every open: never waiting on a FIFO or a device before it can be refused, never handed to a
// child program, never taking a terminal as the program's own. On a regular file none of these
// changes anything.
constexpr int every_open = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

int descriptor(const File& file) { return static_cast<int>(file.native()); }

FileError error_of(int error, Failure failure) { return FileError{failure, std::strerror(error)}; }

Failure failure_of(int error, Links links) {
  switch (error) {
    case ENOENT: return Failure::missing;
    case ENOSPC:
    case EDQUOT: return Failure::no_room;
    case ENXIO: return Failure::fifo;  // opened for writing with no reader (or a device not there)
    case ENODEV: return Failure::device;
    case EISDIR: return Failure::folder;
    case EEXIST: return Failure::exists;
    case ELOOP: return links == Links::refuse ? Failure::link : Failure::denied;
    default: return Failure::denied;
  }
}

// The refusal that errno stands for now.
FileError last_error(Links links = Links::follow) {
  const int error = errno;
  return error_of(error, failure_of(error, links));
}

Kind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return Kind::regular;
  if (S_ISDIR(mode)) return Kind::folder;
  if (S_ISLNK(mode)) return Kind::link;
  if (S_ISFIFO(mode)) return Kind::fifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return Kind::device;
  if (S_ISSOCK(mode)) return Kind::socket;
  return Kind::other;
}

Failure failure_for(Kind kind) {
  switch (kind) {
    case Kind::folder: return Failure::folder;
    case Kind::fifo: return Failure::fifo;
    case Kind::device: return Failure::device;
    case Kind::socket: return Failure::socket;
    case Kind::link: return Failure::link;
    case Kind::regular:
    case Kind::other: break;
  }
  return Failure::other_kind;
}

Status status_from(const struct stat& info) {
  Status s;
  s.kind = kind_of(info.st_mode);
  s.size = static_cast<std::uint64_t>(info.st_size);
  s.device = static_cast<std::uint64_t>(info.st_dev);
  s.identity = static_cast<std::uint64_t>(info.st_ino);
  s.changed_ns = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
  s.permissions = Permissions{static_cast<std::uint32_t>(info.st_mode & 07777)};
  s.owned_by_user = info.st_uid == ::getuid();
  return s;
}

bool is_dangling_link(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && ::stat(path.c_str(), &info) != 0 &&
         errno == ENOENT;
}

mode_t mode_of(NewFile permissions) {
  switch (permissions) {
    case NewFile::shared: return 0666;
    case NewFile::owner_writes: return 0644;
    case NewFile::owner_only: return 0600;
  }
  return 0600;
}

int flags_of(const OpenMode& mode) {
  int flags = every_open;
  switch (mode.access) {
    case Access::read: flags |= O_RDONLY; break;
    case Access::write: flags |= O_WRONLY; break;
    case Access::read_write: flags |= O_RDWR; break;
  }
  switch (mode.create) {
    case Create::never: break;
    case Create::if_missing: flags |= O_CREAT; break;
    case Create::only_new: flags |= O_CREAT | O_EXCL; break;
  }
  if (mode.links == Links::refuse) flags |= O_NOFOLLOW;
  if (mode.append) flags |= O_APPEND;
  return flags;
}

// Keeps the descriptor that `::open` gave only if it is a regular file.
Result<File> regular(int fd, const fs::path& path, Links links) {
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT && links == Links::follow && is_dangling_link(path)) {
      return error_of(error, Failure::dangling_link);
    }
    return error_of(error, failure_of(error, links));
  }
  File file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return last_error();
  if (!S_ISREG(info.st_mode)) {
    const Kind kind = kind_of(info.st_mode);
    return FileError{failure_for(kind), kind == Kind::folder ? "Is a directory" : "Not a regular file"};
  }
  return file;
}

}  // namespace

File::~File() {
  if (is_open()) ::close(descriptor(*this));
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (is_open()) ::close(descriptor(*this));
    native_ = std::exchange(other.native_, no_file);
  }
  return *this;
}

Result<void> File::close() {
  if (!is_open()) return {};
  const int fd = static_cast<int>(std::exchange(native_, no_file));
  // After an interrupted close the descriptor is gone on this system; only real failures count.
  if (::close(fd) == 0 || errno == EINTR) return {};
  return last_error();
}

Result<File> open(const fs::path& path, const OpenMode& mode) {
  // A missing file is never made through a link whose target is missing: the link would
  // otherwise make its target somewhere else.
  if (mode.create != Create::never && mode.links == Links::follow && is_dangling_link(path)) {
    return error_of(ENOENT, Failure::dangling_link);
  }
  const int flags = flags_of(mode);
  const int fd =
      (flags & O_CREAT) != 0 ? ::open(path.c_str(), flags, mode_of(mode.permissions)) : ::open(path.c_str(), flags);
  return regular(fd, path, mode.links);
}

Result<File> open_lock_file(const fs::path& path) {
  constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | flags, mode_of(NewFile::shared));
  // A lock file made by another user, or in a folder that takes no new files, still locks:
  // the lock needs no right to write.
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    const int refused = errno;
    fd = ::open(path.c_str(), O_RDONLY | flags);
    if (fd < 0 && errno == ENOENT) errno = refused;  // it was the making that failed
  }
  return regular(fd, path, Links::refuse);
}

Result<Status> status(const fs::path& path, Links links) {
  struct stat info {};
  const int got = links == Links::refuse ? ::lstat(path.c_str(), &info) : ::stat(path.c_str(), &info);
  if (got != 0) return last_error(links);
  return status_from(info);
}

Result<Status> status(const File& file) {
  struct stat info {};
  if (::fstat(descriptor(file), &info) != 0) return last_error();
  return status_from(info);
}

Result<fs::path> final_target(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  std::error_code error;
  auto target = fs::canonical(path, error);
  if (error) return FileError{Failure::dangling_link, error.message()};
  return target;
}

std::string link_text(const fs::path& path) {
  std::error_code error;
  return fs::read_symlink(path, error).string();
}

Result<Start> read_start(const File& file, std::size_t most) {
  struct stat info {};
  if (::fstat(descriptor(file), &info) != 0) return last_error();
  const auto size = static_cast<std::uintmax_t>(info.st_size);
  std::string bytes((size < most ? static_cast<std::size_t>(size) : most) + 1, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::pread(descriptor(file), bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    got += static_cast<std::size_t>(n);
  }
  const bool whole = got <= most;
  bytes.resize(std::min(got, most));
  return Start{std::move(bytes), whole};
}

Result<std::size_t> read_at(const File& file, std::uint64_t offset, std::span<char> into) {
  for (;;) {
    const ssize_t n = ::pread(descriptor(file), into.data(), into.size(), static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return last_error();
  }
}

Result<void> write_all(const File& file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(descriptor(file), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return error_of(ENOSPC, Failure::no_room);
    if (n < 0) return last_error();
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Result<void> truncate(const File& file, std::uint64_t size) {
  if (::ftruncate(descriptor(file), static_cast<off_t>(size)) != 0) return last_error();
  return {};
}

Result<void> seek_to_end(const File& file) {
  if (::lseek(descriptor(file), 0, SEEK_END) < 0) return last_error();
  return {};
}

Result<void> set_permissions(const File& file, Permissions like) {
  if (::fchmod(descriptor(file), static_cast<mode_t>(like.bits)) != 0) return last_error();
  return {};
}

Result<void> sync(const File& file) {
  if (::fsync(descriptor(file)) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP) return {};
  return last_error();
}

Result<void> sync_data(const File& file) {
  if (::fdatasync(descriptor(file)) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP) return {};
  return last_error();
}

void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

Result<void> replace(const fs::path& from, const fs::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return last_error();
  return {};
}

Result<void> rename_new(const fs::path& from, const fs::path& to) {
#if defined(RENAME_NOREPLACE)
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) return last_error();
  return {};
#else
  // A host without the atomic form (the browser's file system) runs one program at a time, so
  // looking first cannot race with another writer.
  struct stat info {};
  if (::lstat(to.c_str(), &info) == 0) return error_of(EEXIST, Failure::exists);
  return replace(from, to);
#endif
}

Result<void> remove(const fs::path& path) {
  if (::unlink(path.c_str()) != 0) return last_error();
  return {};
}

Result<Lock> try_lock(const File& file) {
  for (;;) {
    if (::flock(descriptor(file), LOCK_EX | LOCK_NB) == 0) return Lock::taken;
    if (errno == EWOULDBLOCK) return Lock::busy;
    if (errno != EINTR) return last_error();
  }
}

Result<fs::path> make_private_folder(const fs::path& base, std::string_view prefix) {
  std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return last_error();
  return fs::path(pattern);
}

Result<void> may_list(const fs::path& folder) {
  if (::access(folder.c_str(), R_OK | X_OK) != 0) return last_error();
  return {};
}

TimeOfDay local_time_of_day() {
  using namespace std::chrono;
  const auto t = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(t);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto into_second = duration_cast<milliseconds>(t.time_since_epoch()) % 1000;
  return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(into_second.count() / 10)};
}

}  // namespace platform::host
