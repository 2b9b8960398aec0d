#pragma once
// Sequential text files by number, in the program's current directory (the session's folder).
#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/host_files.h"
#include "services/machine.h"

namespace services {

// A text field together with whether it was written in double quotes, for readers that tell a
// quoted name from a bare end-of-list mark.
struct TextField {
  std::string text;
  bool quoted = false;
};

// A target of read_fields: a text or a number variable.
using FieldTarget = std::variant<std::string*, float*, TextField*>;

// An item of write_fields: a text, or a number written in its number text form and a space.
class PrintItem {
 public:
  PrintItem(std::string_view text) : value_(text) {}
  PrintItem(const char* text) : value_(std::string_view(text)) {}
  PrintItem(const std::string& text) : value_(std::string_view(text)) {}
  PrintItem(double number) : value_(number) {}
  PrintItem(float number) : value_(double(number)) {}
  PrintItem(int number) : value_(double(number)) {}
  const std::variant<std::string_view, double>& value() const { return value_; }

 private:
  std::variant<std::string_view, double> value_;
};

void open_input(Machine& m, int number, std::string_view name);
void open_output(Machine& m, int number, std::string_view name);
void open_append(Machine& m, int number, std::string_view name);
void read_fields(Machine& m, int number, std::initializer_list<FieldTarget> targets);
void write_fields(Machine& m, int number, std::initializer_list<PrintItem> items, bool ends_line);
bool at_end(Machine& m, int number);
// Output and append files get their end mark and are flushed to the disk before closing.
void close_file(Machine& m, int number);
// Whether a file of that name exists (DOS names are matched without regard to case).
bool file_exists(Machine& m, std::string_view name);
// Closes every open file with its end mark, as a program end does.
void close_all_files(Machine& m);

// A new text that takes the place of file `name` only once it is whole. The text is written,
// like an output file, to a new file of a private name in the folder where `name` leads (the
// target's folder when `name` is a symbolic link), and `commit_replacement` puts it in the
// target's place in one step, the link staying a link. Closed any other way (close_file, a
// program end, a failure) the new text is dropped and the old file stays as it was.
void open_replacement(Machine& m, int number, std::string_view name);
void commit_replacement(Machine& m, int number);

// Moves file `name` (through a link, its target) to `new_name` in the same folder, never
// replacing a file of that name, and leaves an empty file in its place; false when `new_name`
// is taken.
bool set_aside(Machine& m, std::string_view name, std::string_view new_name);

// Tells whether file `name` (through a link, its target) is still the version seen earlier:
// the text is unchanged when the token is; nothing when there is no such file.
std::optional<std::string> file_version(Machine& m, std::string_view name);

// An exclusive hold on updating a file, released when the object goes. Every program that
// updates the file through lock_for_update takes turns with the others. Let go normally, it
// tells the back end the update is whole; let go by an error on the way, it does not.
class FileLock {
 public:
  FileLock() = default;
  FileLock(Machine& m, platform::host::File lock_file, std::string name)
      : machine_(&m), lock_file_(std::move(lock_file)), name_(std::move(name)), held_(true) {}
  ~FileLock() noexcept(false);
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept(false);
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  void release();

  Machine* machine_ = nullptr;
  platform::host::File lock_file_;  // open while held; none in a replay, whose journal answered for the hold
  std::string name_;
  bool held_ = false;
};

// How a program waits for another's hold: for as long as that takes, the picture shown; `notice`
// runs once (and the picture is shown) when the wait passes `notice_after`. The player may give
// the wait up with Esc, which ends the program as a closed window does.
struct LockWait {
  std::chrono::milliseconds notice_after;
  std::function<void()> notice;
};

// Takes the hold on updating file `name`: an advisory lock on a lock file beside it (beside the
// target of a link), of the same stem with the extension ".LCK". The lock file stays. A lock
// file that cannot be opened or locked (not a plain file, a folder that takes no new file) is
// a fatal error that names the lock file.
[[nodiscard]] FileLock lock_for_update(Machine& m, std::string_view name, const LockWait& wait);

}  // namespace services
