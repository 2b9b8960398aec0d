#pragma once
// Inside the service layer only: an open file of the host, owned by one object, and the few
// system calls the sequential files need. Failures come back as false (errno set), so that the
// caller can name them in the machine's words.
#include <optional>
#include <string>
#include <string_view>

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

 private:
  int fd_ = -1;
};

Descriptor open_for_reading(const std::string& host);
Descriptor open_for_writing(const std::string& host, bool truncate);

// The file's bytes from its start up to (not including) the first byte 26, or all of them;
// nothing when the file cannot be read or is too large to be a text of the machine.
std::optional<std::string> read_text(const Descriptor& file);

// Puts the writing point of a file that already has text where an appended text must start:
// at the first byte 26 within its last 128-byte record (cutting the file there), else at the end.
bool position_for_append(const Descriptor& file);

bool write_all(const Descriptor& file, std::string_view bytes);
// Forces the written bytes onto the disk; files that cannot be synced (devices) pass.
bool sync(const Descriptor& file);
// Makes a rename in the current directory durable; best effort.
void sync_directory();

}  // namespace services::disk
