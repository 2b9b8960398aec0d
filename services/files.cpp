/*
 * Keeps the program's numbered text files in m.open_files from opening to closing. An open call
 * passes check_opening and enters its OpenFile in the table only after its disk work has
 * succeeded; input is read whole into a TextCursor, while the other modes keep a host file open.
 * Written text gathers in pending and reaches the disk through hand_over. Closing takes the entry
 * out of the table before finish writes the rest, so a failure leaves no entry behind. A
 * replacement reaches its target only through commit_replacement. The remaining calls rename,
 * version and lock files by name.
 */
#include "services/files.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/crc32.h"
#include "services/error.h"
#include "services/internal/disk_file.h"
#include "services/internal/dos_names.h"
#include "services/internal/field_reader.h"
#include "services/internal/machine.h"
#include "services/numbers.h"

namespace services {
namespace {

constexpr int lowest_file_number = 1;
constexpr int highest_file_number = 3;  // the machine's default number of file buffers
constexpr char end_mark = 26;
// Written text is handed to the system in pieces of about this size, so that a full disk is
// reported near the write that met it.
constexpr std::size_t write_piece = 512;

constexpr const char* file_not_found = "File not found";
constexpr const char* access_error = "Path/File access error";
constexpr const char* disk_full = "Disk full";
constexpr const char* path_not_found = "Path not found";
constexpr const char* too_large = "File too large";
constexpr std::string_view private_extension = ".TMP";
constexpr std::string_view lock_extension = ".LCK";

bool writing(const OpenFile& file) { return file.mode != FileMode::input; }

// An unknown number is a fatal error here, whereas close_file ignores it. The reference points
// into the table and must not be used once the entry is erased.
OpenFile& file_numbered(Machine& m, int number, const char* operation) {
  const auto it = m.open_files.find(number);
  if (it == m.open_files.end()) fatal("Bad file number", operation);
  return it->second;
}

// Opening checks shared by the modes; returns the host name of the file.
std::string check_opening(Machine& m, int number, std::string_view name, FileMode mode, const char* operation) {
  if (number < lowest_file_number || number > highest_file_number) fatal("Bad file number", operation);
  if (m.open_files.contains(number)) fatal("File already open", operation, std::string(name));
  std::string host = dos::host_name(m, name, operation);
  // Two numbers may share a host file only when both read it: with number 1 open for input, number
  // 2 may open the same file for input but not for append.
  for (const auto& [other, file] : m.open_files) {
    if (file.host == host && (writing(file) || mode != FileMode::input)) {
      fatal("File already open", operation, std::string(name));
    }
  }
  return host;
}

// Turns a refusal into the machine's message and throws it. The added details in brackets go into
// the error's file part, so the message itself keeps the machine's words. denied and none both end
// in the access error at the bottom.
[[noreturn]] void refused(disk::Refusal why, const char* operation, std::string_view name, const std::string& host) {
  std::string file(name);
  switch (why) {
    case disk::Refusal::missing: fatal(file_not_found, operation, file);
    case disk::Refusal::dangling_link:
      fatal(path_not_found, operation,
            file + " (a link to " + platform::host::link_text(disk::path_of(host)) + ", which is missing)");
    case disk::Refusal::not_a_file: fatal(access_error, operation, file + " (not a plain file)");
    case disk::Refusal::too_large: fatal(too_large, operation, file);
    case disk::Refusal::no_room: fatal(disk_full, operation, file);
    case disk::Refusal::none:
    case disk::Refusal::denied: break;
  }
  fatal(access_error, operation, file);
}

[[noreturn]] void refused(const platform::host::FileError& error, const char* operation, std::string_view name,
                          const std::string& host) {
  refused(disk::refusal_of(error), operation, name, host);
}

// Where writing to `host` lands; a dangling link is refused rather than made anew elsewhere.
std::string target_of(const char* operation, std::string_view name, const std::string& host) {
  auto target = disk::final_target(host);
  if (!target) refused(disk::Refusal::dangling_link, operation, name, host);
  return std::move(*target);
}

// Sends all pending text to the disk and extends the running size and CRC, which
// commit_replacement reports later. The sums are taken first, while the bytes are still in
// pending.
void hand_over(OpenFile& file, const char* operation) {
  file.written_crc = platform::crc32(file.pending, file.written_crc);
  file.written_size += file.pending.size();
  if (!platform::host::write_all(file.disk, file.pending)) {
    // Emptied on failure too, so that closing the file later does not send the same bytes again.
    file.pending.clear();
    fatal(disk_full, operation, file.name);
  }
  file.pending.clear();
}

void open_for_writing(Machine& m, int number, std::string_view name, std::string host, FileMode mode, bool truncate,
                      const char* operation) {
  OpenFile file;
  file.mode = mode;
  auto opened = disk::open_for_writing(host, truncate);
  if (!opened) refused(opened.error(), operation, name, host);
  file.disk = std::move(*opened);
  // Appended text has to start before the old end mark, because read_text stops at the first byte
  // 26 and would never reach anything behind it.
  if (!truncate) {
    const auto placed = disk::position_for_append(file.disk);
    if (!placed) refused(placed.error(), operation, name, host);
  }
  file.name = std::string(name);
  // Moved only now, since the refusals above still need the host name.
  file.host = std::move(host);
  m.open_files.emplace(number, std::move(file));
}

// Ends a file taken out of the table: the end mark and the rest of the text go to the disk.
void finish(Machine& m, OpenFile& file) {
  if (!writing(file)) return;
  constexpr const char* operation = "close_file";
  // The mark passes through hand_over like other text, so a replacement's size and CRC include it.
  file.pending += end_mark;
  hand_over(file, operation);
  // The close is checked as well as the sync, because a system may report a failed write only at
  // that point.
  if (!platform::host::sync(file.disk) || !file.disk.close()) fatal(disk_full, operation, file.name);
  if (!machine::host(m).make_files_durable()) fatal(disk_full, operation, file.name);
}

// A replacement closed before its commit: its private file goes, the old file stays.
void drop(OpenFile& file) {
  (void)file.disk.close();
  (void)platform::host::remove(disk::path_of(file.temporary));
}

bool open_anywhere(Machine& m, const std::string& host) {
  for (const auto& [number, file] : m.open_files) {
    if (file.host == host) return true;
  }
  return false;
}

// Fills the targets in order and stops with an error at the first one that finds no text left; the
// targets before it keep their new values.
void read_into(OpenFile& file, std::initializer_list<FieldTarget> targets, const char* operation) {
  for (const auto& target : targets) {
    if (file.text.at_end()) fatal("Input past end", operation, file.name);
    if (auto* const* number_target = std::get_if<float*>(&target)) {
      **number_target = static_cast<float>(text_to_number(fields::read_number_text(file.text)));
      continue;
    }
    auto field = fields::read_text(file.text);
    if (auto* const* text_target = std::get_if<std::string*>(&target)) {
      **text_target = std::move(field.text);
    } else {
      auto* const text_field = std::get<TextField*>(target);
      text_field->text = std::move(field.text);
      text_field->quoted = field.quoted;
    }
  }
}

}  // namespace

namespace machine {

void reset_files(Machine& m) {
  try {
    // The table ends up empty even when this throws a FatalError, so the machine starts with no
    // file open.
    close_all_files(m);
  } catch (const FatalError&) {
    // A file left open by an earlier machine has nobody left to hear about it.
  }
}

}  // namespace machine

void open_input(Machine& m, int number, std::string_view name) {
  constexpr const char* operation = "open_input";
  std::string host = check_opening(m, number, name, FileMode::input, operation);
  // The whole text is read inside the callback and the descriptor closes there, so an open input
  // file holds no host file. The status byte carries a disk::Refusal out of the callback, with 0
  // for success.
  auto answer = machine::host(m).ask_file(platform::SharedQuery::text, std::string(name), [&] {
    const auto refusal = [](const platform::host::FileError& error) {
      return platform::SharedAnswer{static_cast<std::uint8_t>(disk::refusal_of(error)), {}};
    };
    const auto opened = disk::open_for_reading(host);
    if (!opened) return refusal(opened.error());
    auto text = disk::read_text(*opened);
    if (!text) return refusal(text.error());
    return platform::SharedAnswer{0, std::move(*text)};
  });
  if (answer.status != 0) refused(static_cast<disk::Refusal>(answer.status), operation, name, host);
  OpenFile file;
  file.mode = FileMode::input;
  file.name = std::string(name);
  file.host = std::move(host);
  file.text = fields::TextCursor(std::move(answer.data));
  m.open_files.emplace(number, std::move(file));
}

void open_output(Machine& m, int number, std::string_view name) {
  constexpr const char* operation = "open_output";
  std::string host = check_opening(m, number, name, FileMode::output, operation);
  open_for_writing(m, number, name, std::move(host), FileMode::output, true, operation);
}

void open_append(Machine& m, int number, std::string_view name) {
  constexpr const char* operation = "open_append";
  std::string host = check_opening(m, number, name, FileMode::append, operation);
  open_for_writing(m, number, name, std::move(host), FileMode::append, false, operation);
}

void open_replacement(Machine& m, int number, std::string_view name) {
  constexpr const char* operation = "open_replacement";
  std::string host = check_opening(m, number, name, FileMode::replacement, operation);
  // The checks, the private file and the later rename all concern the target, while file.host
  // keeps the name as looked up, which check_opening compares with other open files.
  std::string target = target_of(operation, name, host);
  if (const auto refusal = disk::replaceable(target); refusal != disk::Refusal::none) {
    refused(refusal, operation, name, host);
  }
  disk::remove_stale_private(target, private_extension);
  auto made = disk::create_private(target, private_extension);
  if (!made) refused(made.error(), operation, name, host);
  OpenFile file;
  file.mode = FileMode::replacement;
  file.name = std::string(name);
  file.host = std::move(host);
  file.disk = std::move(made->file);
  file.temporary = std::move(made->path);
  file.target = std::move(target);
  m.open_files.emplace(number, std::move(file));
}

// Brings the new text to the disk in full and only then renames it over the target, so the name
// never leads to a half-written file. A number opened in another mode is refused and stays open.
void commit_replacement(Machine& m, int number) {
  constexpr const char* operation = "commit_replacement";
  auto& numbered = file_numbered(m, number, operation);
  if (numbered.mode != FileMode::replacement) fatal("Bad file mode", operation, numbered.name);
  // Moved out before the erase, which destroys what numbered refers to. From here on the number is
  // free, whether or not the commit succeeds.
  OpenFile file = std::move(numbered);
  m.open_files.erase(number);
  try {
    finish(m, file);
  } catch (const FatalError&) {
    // The target has not been touched yet, so removing the private file is enough to keep the old
    // text.
    drop(file);
    throw;
  }
  // Told before the rename, with the size and CRC of all bytes handed over.
  machine::host(m).replacing(file.name, file.written_size, file.written_crc);
  if (const auto replaced = platform::host::replace(disk::path_of(file.temporary), disk::path_of(file.target));
      !replaced) {
    (void)platform::host::remove(disk::path_of(file.temporary));
    refused(replaced.error(), operation, file.name, file.host);
  }
  // The rename is a change to the folder, so the folder needs its own sync; syncing the file alone
  // does not make the new entry durable.
  platform::host::sync_folder(disk::path_of(disk::folder_of(file.target)));
  if (!machine::host(m).make_files_durable()) fatal(disk_full, operation, file.name);
}

bool set_aside(Machine& m, std::string_view name, std::string_view new_name) {
  constexpr const char* operation = "set_aside";
  const std::string host = dos::host_name(m, name, operation);
  dos::host_name(m, new_name, operation);  // the same rules for the new name
  if (open_anywhere(m, host)) fatal("File already open", operation, std::string(name));
  const std::string target = target_of(operation, name, host);
  const std::string folder = disk::folder_of(target);
  const std::string aside = (std::filesystem::path(folder) / new_name).string();
  // Whether the name was free is something the folder tells, as a file's text is.
  constexpr std::uint8_t moved = 1;
  // One status byte carries three outcomes: 0 when the new name is taken, 1 when the file was
  // moved, and 2 plus the refusal otherwise. A refusal numbered 3 leaves as 5 and comes back as 5
  // - 1 - 1 = 3.
  const auto answer = machine::host(m).ask_file(platform::SharedQuery::set_aside, std::string(name), [&] {
    const auto renamed = platform::host::rename_new(disk::path_of(target), disk::path_of(aside));
    if (!renamed) {
      if (renamed.error().failure == platform::host::Failure::exists) return platform::SharedAnswer{0, {}};
      return platform::SharedAnswer{
          static_cast<std::uint8_t>(moved + 1 + static_cast<int>(disk::refusal_of(renamed.error()))), {}};
    }
    return platform::SharedAnswer{moved, {}};
  });
  if (answer.status == 0) return false;
  if (answer.status != moved) refused(static_cast<disk::Refusal>(answer.status - moved - 1), operation, name, host);
  if (const auto made = disk::create_empty(target, aside); !made) refused(made.error(), operation, name, host);
  platform::host::sync_folder(disk::path_of(folder));
  if (!machine::host(m).make_files_durable()) fatal(disk_full, operation, std::string(name));
  return true;
}

std::optional<std::string> file_version(Machine& m, std::string_view name) {
  constexpr const char* operation = "file_version";
  const std::string host = dos::host_name(m, name, operation);
  // A dangling link and a version that cannot be had both give an empty answer, not a fatal error,
  // so the caller cannot tell them from a missing file.
  const auto answer = machine::host(m).ask_file(platform::SharedQuery::version, std::string(name), [&] {
    const auto target = disk::final_target(host);
    if (!target) return platform::SharedAnswer{};
    auto version = disk::version_of(*target);
    if (!version) return platform::SharedAnswer{};
    return platform::SharedAnswer{1, std::move(*version)};
  });
  if (answer.status == 0) return std::nullopt;
  return answer.data;
}

// The hold is an open lock file: closing it releases it.
// An update left by an exception is not whole: the back end hears only of whole ones.
void FileLock::release() {
  // The lock file moves into a local that is closed when this function returns. The hold therefore
  // still stands while update_ended runs, and it ends even if that call throws.
  const platform::host::File held = std::exchange(lock_file_, platform::host::File());
  // held_ is cleared before either test can return, so a second release, or one on a moved-from
  // lock, reports nothing.
  if (!std::exchange(held_, false) || std::uncaught_exceptions() > 0) return;
  machine::host(*machine_).update_ended(name_);
}

// Destructors are noexcept by default, so without noexcept(false) an exception from update_ended
// would end the process through std::terminate. While another exception unwinds, release returns
// before that call.
FileLock::~FileLock() noexcept(false) { release(); }

// Taking held_ from the source keeps its destructor from reporting the end of an update that is
// still going on.
FileLock::FileLock(FileLock&& other) noexcept
    : machine_(other.machine_),
      lock_file_(std::move(other.lock_file_)),
      name_(std::move(other.name_)),
      held_(std::exchange(other.held_, false)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept(false) {
  if (this == &other) return *this;
  // The hold this object already has ends first. Should that throw, other is still untouched and
  // keeps its own lock.
  release();
  machine_ = other.machine_;
  lock_file_ = std::move(other.lock_file_);
  name_ = std::move(other.name_);
  held_ = std::exchange(other.held_, false);
  return *this;
}

FileLock lock_for_update(Machine& m, std::string_view name, const LockWait& wait) {
  constexpr const char* operation = "lock_file";
  const std::string program_name(name);
  // Looked up at the first try: a resumed game may go on in the player's folder only here.
  std::string lock_path;
  std::optional<platform::host::Result<platform::host::File>> opened;
  disk::Refusal refusal = disk::Refusal::none;
  // hold_for_update decides when this runs; opened, lock_path and refusal live outside it so that
  // they last between tries and can be used after the wait. A busy lock is no error, only a reason
  // to try again.
  const auto try_take = [&] {
    // The result of opening is kept, good or bad, so later tries only ask for the lock on the same
    // file.
    if (!opened) {
      const std::filesystem::path target = target_of(operation, name, dos::host_name(m, name, operation));
      // SCORES.DAT is locked through SCORES.LCK in the target's folder, so files there with the
      // same stem share one lock.
      lock_path = (target.parent_path() / (target.stem().string() + std::string(lock_extension))).string();
      opened = platform::host::open_lock_file(disk::path_of(lock_path));
    }
    if (!*opened) {
      refusal = disk::refusal_of(opened->error());
      return platform::HoldTry::failed;
    }
    const auto lock = platform::host::try_lock(**opened);
    if (!lock) {
      refusal = disk::refusal_of(lock.error());
      return platform::HoldTry::failed;
    }
    return *lock == platform::host::Lock::taken ? platform::HoldTry::taken : platform::HoldTry::busy;
  };
  const auto shown_notice = [&wait, &m] {
    if (!wait.notice) return;
    wait.notice();
    machine::host(m).present(machine::adapter(m));
  };
  const auto notice_after = platform::counts_from_ms(wait.notice_after.count());
  if (!machine::host(m).hold_for_update(program_name, try_take, notice_after, shown_notice)) {
    // The message names the lock file, which is what the player has to put right.
    const std::string lock_name = std::filesystem::path(lock_path).filename().string();
    refused(refusal, operation, lock_name, lock_path);
  }
  // The lock lasts as long as its descriptor is open: the FileLock owns it from here. A replay
  // holds no lock file: the journal answered for the hold.
  return FileLock(m, opened && *opened ? std::move(**opened) : platform::host::File(), program_name);
}

void read_fields(Machine& m, int number, std::initializer_list<FieldTarget> targets) {
  constexpr const char* operation = "read_fields";
  auto& file = file_numbered(m, number, operation);
  if (writing(file)) fatal("Bad file mode", operation, file.name);
  try {
    read_into(file, targets, operation);
  } catch (FatalError& error) {
    // A number's text may overflow in the conversion, which knows nothing of files.
    if (error.file.empty()) error.file = file.name;
    // The exception was caught by reference and a bare throw passes on the same object, so the
    // file name just added travels with it.
    throw;
  }
}

void write_fields(Machine& m, int number, std::initializer_list<PrintItem> items, bool ends_line) {
  constexpr const char* operation = "write_fields";
  auto& file = file_numbered(m, number, operation);
  if (!writing(file)) fatal("Bad file mode", operation, file.name);
  // Texts go out as they are, so quotes and commas are the caller's to write. The space after a
  // number ends it for read_number_text, which also takes a separator or line end that follows.
  for (const auto& item : items) {
    if (const auto* text = std::get_if<std::string_view>(&item.value())) {
      file.pending += *text;
    } else {
      file.pending += number_to_text(std::get<double>(item.value()));
      file.pending += ' ';
    }
  }
  if (ends_line) file.pending += "\r\n";
  // Tested once per call, after all items, so the pieces vary in size: 500 bytes waiting and a
  // line of 30 go out together as 530.
  if (file.pending.size() >= write_piece) hand_over(file, operation);
}

bool at_end(Machine& m, int number) {
  constexpr const char* operation = "at_end";
  auto& file = file_numbered(m, number, operation);
  if (writing(file)) fatal("Bad file mode", operation, file.name);
  return file.text.at_end();
}

void close_file(Machine& m, int number) {
  const auto it = m.open_files.find(number);
  if (it == m.open_files.end()) return;
  OpenFile file = std::move(it->second);
  // The entry goes before the work that may throw. close_all_files depends on this, since its loop
  // runs until the table is empty.
  m.open_files.erase(it);
  if (file.mode == FileMode::replacement) {
    drop(file);
  } else {
    finish(m, file);
  }
}

bool file_exists(Machine& m, std::string_view name) {
  const std::string host = dos::host_name(m, name, "file_exists");
  return machine::host(m)
             .ask_file(platform::SharedQuery::exists, std::string(name),
                       [&] {
                         // present looks at the link itself, so a dangling link exists here
                         // although target_of refuses it.
                         return platform::SharedAnswer{static_cast<std::uint8_t>(dos::present(host) ? 1 : 0), {}};
                       })
             .status == 1;
}

// Carries on past a file that fails, so that the others still get their end mark, and throws the
// first error once all are closed. Replacements that were not committed are dropped.
void close_all_files(Machine& m) {
  std::optional<FatalError> first_error;
  while (!m.open_files.empty()) {
    try {
      close_file(m, m.open_files.begin()->first);
    } catch (const FatalError& error) {
      if (!first_error) first_error = error;
    }
  }
  if (first_error) throw *first_error;
}

}  // namespace services
