#pragma once
// Inside the service layer only: an open file of the host, owned by one object, and the few
// system calls the sequential files need. Failures come back as false or as a refusal (errno
// set), so that the caller can name them in the machine's words.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace services::disk {

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor();
  Descriptor(Descriptor&& other) noexcept;
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  bool is_open() const { return fd_ >= 0; }
  int get() const { return fd_; }
  // Closes now and reports whether the system accepted everything written.
  bool close();
  // Gives the descriptor up to the caller, who closes it.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

// Why the host would not give a file.
enum class Refusal {
  none,
  missing,        // no file of that name
  dangling_link,  // a symbolic link whose target is missing
  not_a_file,     // a folder, a FIFO, a device: anything but a regular file
  too_large,      // far larger than any text of the machine
  no_room,        // the disk or the quota is full
  denied,         // any other refusal of the system
};

struct Opened {
  Descriptor file;
  Refusal refusal = Refusal::none;
};

// The refusal that the errno of a failed system call stands for.
Refusal refusal_from_errno();

// Both opens never block (a FIFO or a device is refused, not waited on) and give only regular
// files. Opening for writing creates a missing file, but never through a dangling link.
Opened open_for_reading(const std::string& host);
Opened open_for_writing(const std::string& host, bool truncate);

// Where writing to `host` lands: `host` itself, or the final target of a symbolic link.
// Nothing when it is a link whose target is missing.
std::optional<std::string> final_target(const std::string& host);
// What the link `host` points at, as written in the link.
std::string link_text(const std::string& host);
// The folder that holds `path` ("." for a bare name).
std::string folder_of(const std::string& path);

// Whether a new file may take the place of `path`: a regular file or none (Refusal::none).
Refusal replaceable(const std::string& path);

// A new file, empty, open for writing, in the folder of `beside` under a name no other program
// uses (the stem of `beside`, random letters, `extension`). It is created exclusively and never
// through a link, and takes the permissions of `beside` when that exists.
struct PrivateFile {
  Descriptor file;
  std::string path;
};
// Removes the private files that create_private made beside `beside` and that no program holds
// any more (one stopped while it wrote one). Run while holding the file's update lock, so that
// no other program is between making its private file and locking it.
void remove_stale_private(const std::string& beside, std::string_view extension);
std::optional<PrivateFile> create_private(const std::string& beside, std::string_view extension);

// What tells one version of a file from the next: a replaced file is another file, and a
// written one has another size or time of change.
struct Version {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t changed_ns = 0;
  friend bool operator==(const Version&, const Version&) = default;
};
std::optional<Version> version_of(const std::string& path);

// Puts `from` in the place of `to` in one step, replacing it.
bool rename_over(const std::string& from, const std::string& to);
// Gives `from` the name `to` unless a file of that name exists (errno EEXIST).
bool rename_new(const std::string& from, const std::string& to);
// Makes `path` as a new empty file with the permissions of `like`; never through a link.
bool create_empty(const std::string& path, const std::string& like);

// The file's bytes from its start up to (not including) the first byte 26, or all of them;
// nothing when the file cannot be read or is too large to be a text of the machine.
std::optional<std::string> read_text(const Descriptor& file);

// Puts the writing point of a file that already has text where an appended text must start:
// at the first byte 26 within its last 128-byte record (cutting the file there), else at the end.
bool position_for_append(const Descriptor& file);

bool write_all(const Descriptor& file, std::string_view bytes);
// Forces the written bytes onto the disk; files that cannot be synced (devices) pass.
bool sync(const Descriptor& file);
// Makes a rename in `folder` durable; best effort.
void sync_directory(const std::string& folder);

// The lock file at `path`, made if missing; a regular file only.
Opened open_lock_file(const std::string& path);
enum class LockResult { taken, busy, failed };
// One try at the exclusive advisory lock of `lock`, which is busy while another program holds it.
LockResult try_lock(const Descriptor& lock);

}  // namespace services::disk
