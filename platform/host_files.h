#pragma once
// The host's files, as the file service, the journal and the tools need them: one open that
// never waits and gives regular files only, one bounded reader, one write_all, syncs, atomic
// replacement, advisory locks and private temporary files and folders. Every failure comes back
// as a FileError (what went wrong, in a kind the callers decide on, and the system's own words
// for messages); nothing here throws for a refusal of the host. One implementation per host
// (platform/posix/); callers never see the host's own types.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "platform/time.h"

namespace platform::host {

// Why the host refused.
enum class Failure : std::uint8_t {
  missing,        // no file or folder of that name
  dangling_link,  // a symbolic link whose target is missing (links followed)
  link,           // a symbolic link where links are refused
  folder,         // a folder where a file was wanted
  fifo,           // a FIFO (opened for writing: one that no program reads)
  device,         // a character or block device
  socket,
  other_kind,  // anything else that is not a regular file
  too_large,   // more than the reader's bound
  no_room,     // the disk or the quota is full
  exists,      // a name that had to be new is taken
  denied,      // any other refusal; the message says which
};

// Whether `failure` says the path names something other than a regular file.
constexpr bool not_a_file(Failure failure) {
  return failure == Failure::folder || failure == Failure::fifo || failure == Failure::device ||
         failure == Failure::socket || failure == Failure::other_kind;
}

struct FileError {
  Failure failure = Failure::denied;
  std::string message;  // the system's own words ("Permission denied"); never empty
};

// A value or the host's refusal (the shape of C++23's std::expected, which C++20 lacks).
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : held_(std::in_place_index<0>, std::move(value)) {}          // NOLINT: implicit on purpose
  Result(FileError error) : held_(std::in_place_index<1>, std::move(error)) {}  // NOLINT: implicit on purpose

  bool has_value() const { return held_.index() == 0; }
  explicit operator bool() const { return has_value(); }
  T& value() & { return std::get<0>(held_); }
  const T& value() const& { return std::get<0>(held_); }
  T&& value() && { return std::get<0>(std::move(held_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const FileError& error() const { return std::get<1>(held_); }

 private:
  std::variant<T, FileError> held_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(FileError error) : error_(std::move(error)) {}  // NOLINT: implicit on purpose

  bool has_value() const { return !error_; }
  explicit operator bool() const { return has_value(); }
  const FileError& error() const { return *error_; }

 private:
  std::optional<FileError> error_;
};

// An open file of the host, closed when its owner goes.
class File {
 public:
  // The host's own handle (a POSIX descriptor, a Windows HANDLE), wide enough for either.
  using Native = std::intptr_t;
  static constexpr Native no_file = -1;

  File() = default;
  explicit File(Native native) : native_(native) {}
  ~File();
  File(File&& other) noexcept : native_(std::exchange(other.native_, no_file)) {}
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool is_open() const { return native_ != no_file; }
  Native native() const { return native_; }
  // Closes now, and says whether the host accepted everything written.
  Result<void> close();
  // Gives the handle up: the caller closes it.
  Native release() { return std::exchange(native_, no_file); }

 private:
  Native native_ = no_file;
};

enum class Links : std::uint8_t {
  follow,  // a link stands for its target
  refuse,  // a link is refused (Failure::link), never followed
};

enum class Access : std::uint8_t { read, write, read_write };

enum class Create : std::uint8_t {
  never,       // the file must be there
  if_missing,  // made when missing
  only_new,    // made here and now; Failure::exists when the name is taken
};

// Who may use a file made by open (the host may narrow it further, as a umask does).
enum class NewFile : std::uint8_t {
  shared,        // everyone may read and write
  owner_writes,  // everyone may read, the owner write
  owner_only,    // the owner alone
};

struct OpenMode {
  Access access = Access::read;
  Create create = Create::never;
  Links links = Links::follow;
  bool append = false;  // every write goes to the end, wherever the file was cut meanwhile
  NewFile permissions = NewFile::shared;
};

// Opens `path` as a regular file. The open never waits (a FIFO with no writer, a device, is
// refused, not waited on) and anything but a regular file is refused: Failure::folder, fifo,
// device, socket, other_kind. With Links::follow a link whose target is missing is
// Failure::dangling_link, and a missing file is never made through one.
Result<File> open(const std::filesystem::path& path, const OpenMode& mode);

// The lock file at `path`: made if missing (NewFile::shared), a regular file only, never through
// a link. One that this user may not write (made by another player, or in a folder that takes no
// new files) still opens, since a lock needs no right to write.
Result<File> open_lock_file(const std::filesystem::path& path);

// What a path names.
enum class Kind : std::uint8_t { regular, folder, link, fifo, device, socket, other };

// Who may use a file, in the host's own terms: taken from one file and given to another.
struct Permissions {
  std::uint32_t bits = 0;
};

struct Status {
  Kind kind = Kind::other;
  std::uint64_t size = 0;
  // What tells one version of a file from the next: a replaced file is another file (device and
  // identity), a written one has another size or time of change.
  std::uint64_t device = 0;
  std::uint64_t identity = 0;
  std::int64_t changed_ns = 0;
  Permissions permissions;
  bool owned_by_user = false;  // the user this program runs as owns it
};

// What `path` names; with Links::refuse a link is described itself (Kind::link).
Result<Status> status(const std::filesystem::path& path, Links links);
Result<Status> status(const File& file);

// Where a write to `path` lands: `path` itself, or the final target of a symbolic link;
// Failure::dangling_link when it is a link whose target is missing.
Result<std::filesystem::path> final_target(const std::filesystem::path& path);
// What the link `path` points at, as written in the link ("" when it is none).
std::string link_text(const std::filesystem::path& path);

// The bytes of an open regular file from its start: all of them when there are at most `most`
// (`whole`), else the first `most`. The file may grow while it is read: one byte past the bound
// tells.
struct Start {
  std::string bytes;
  bool whole = true;
};
Result<Start> read_start(const File& file, std::size_t most);
// All the bytes of an open regular file; Failure::too_large when there are more than `most`.
Result<std::string> read_bounded(const File& file, std::size_t most);
// The same for the regular file at `path`, opened for reading with links followed.
Result<std::string> read_bounded(const std::filesystem::path& path, std::size_t most);
// Up to `into.size()` bytes from `offset` on; how many came (0 at the end of the file).
Result<std::size_t> read_at(const File& file, std::uint64_t offset, std::span<char> into);

// Hands every byte to the host, in as many calls as it takes (a short write goes on, a write
// that takes nothing is Failure::no_room).
Result<void> write_all(const File& file, std::string_view bytes);
// Cuts (or lengthens) the file to `size` bytes.
Result<void> truncate(const File& file, std::uint64_t size);
// Puts the writing point at the end of the file.
Result<void> seek_to_end(const File& file);
// Gives `file` the permissions `like` (taken from another file's Status).
Result<void> set_permissions(const File& file, Permissions like);

// Forces the file's bytes and its size and times onto the disk; a file that cannot be synced (a
// device, a file system that keeps nothing) passes.
Result<void> sync(const File& file);
// Forces the file's bytes (and its size) onto the disk, not its times: the cheaper sync of a file
// that only grows.
Result<void> sync_data(const File& file);
// Makes the names made, replaced or removed in `folder` durable; best effort.
void sync_folder(const std::filesystem::path& folder);

// Puts `from` in the place of `to` in one step: another program sees the old file or the new.
Result<void> replace(const std::filesystem::path& from, const std::filesystem::path& to);
// Gives `from` the name `to` unless that name is taken (Failure::exists).
Result<void> rename_new(const std::filesystem::path& from, const std::filesystem::path& to);
// Removes the file (or link) `path`.
Result<void> remove(const std::filesystem::path& path);

// One try at the exclusive advisory lock of `file`; it lasts until the file is closed. Busy
// while another holder (another program, or another open of the file in this one) has it.
enum class Lock : std::uint8_t { taken, busy };
Result<Lock> try_lock(const File& file);

// A new folder in `base` named `prefix` and six letters no other folder there has, that only
// this user may use.
Result<std::filesystem::path> make_private_folder(const std::filesystem::path& base, std::string_view prefix);
// Whether this user may list `folder` and open what it holds.
Result<void> may_list(const std::filesystem::path& folder);

// The path of the UTF-8 text `text` (a host whose paths are wide converts it, not the code page).
inline std::filesystem::path utf8_path(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The local time of day now, by the host's clock and time zone.
TimeOfDay local_time_of_day();

// Writes `text` and a line end to the program's error output in one piece. Plain C output on
// purpose: C++ streams would bring the whole locale library into the page's code.
void write_error_line(std::string_view text);

}  // namespace platform::host
