#include "services/files.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <unistd.h>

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
  for (const auto& [other, file] : m.open_files) {
    if (file.host == host && (writing(file) || mode != FileMode::input)) {
      fatal("File already open", operation, std::string(name));
    }
  }
  return host;
}

[[noreturn]] void refused(disk::Refusal why, const char* operation, std::string_view name, const std::string& host) {
  std::string file(name);
  switch (why) {
    case disk::Refusal::missing: fatal(file_not_found, operation, file);
    case disk::Refusal::dangling_link:
      fatal(path_not_found, operation, file + " (a link to " + disk::link_text(host) + ", which is missing)");
    case disk::Refusal::not_a_file: fatal(access_error, operation, file + " (not a plain file)");
    case disk::Refusal::too_large: fatal(too_large, operation, file);
    case disk::Refusal::no_room: fatal(disk_full, operation, file);
    case disk::Refusal::none:
    case disk::Refusal::denied: break;
  }
  fatal(access_error, operation, file);
}

[[noreturn]] void refused_now(const char* operation, std::string_view name, const std::string& host) {
  refused(disk::refusal_from_errno(), operation, name, host);
}

// Where writing to `host` lands; a dangling link is refused rather than made anew elsewhere.
std::string target_of(const char* operation, std::string_view name, const std::string& host) {
  auto target = disk::final_target(host);
  if (!target) refused(disk::Refusal::dangling_link, operation, name, host);
  return std::move(*target);
}

void hand_over(OpenFile& file, const char* operation) {
  if (!disk::write_all(file.disk, file.pending)) {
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
  if (!opened.file.is_open()) refused(opened.refusal, operation, name, host);
  file.disk = std::move(opened.file);
  if (!truncate && !disk::position_for_append(file.disk)) refused_now(operation, name, host);
  file.name = std::string(name);
  file.host = std::move(host);
  m.open_files.emplace(number, std::move(file));
}

// Ends a file taken out of the table: the end mark and the rest of the text go to the disk.
void finish(Machine& m, OpenFile& file) {
  if (!writing(file)) return;
  constexpr const char* operation = "close_file";
  file.pending += end_mark;
  hand_over(file, operation);
  if (!disk::sync(file.disk) || !file.disk.close()) fatal(disk_full, operation, file.name);
  if (!machine::host(m).make_files_durable()) fatal(disk_full, operation, file.name);
}

// A replacement closed before its commit: its private file goes, the old file stays.
void drop(OpenFile& file) {
  file.disk.close();
  ::unlink(file.temporary.c_str());
}

bool open_anywhere(Machine& m, const std::string& host) {
  for (const auto& [number, file] : m.open_files) {
    if (file.host == host) return true;
  }
  return false;
}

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
    close_all_files(m);
  } catch (const FatalError&) {
    // A file left open by an earlier machine has nobody left to hear about it.
  }
}

}  // namespace machine

void open_input(Machine& m, int number, std::string_view name) {
  constexpr const char* operation = "open_input";
  std::string host = check_opening(m, number, name, FileMode::input, operation);
  const auto opened = disk::open_for_reading(host);
  if (!opened.file.is_open()) refused(opened.refusal, operation, name, host);
  auto text = disk::read_text(opened.file);
  if (!text) refused_now(operation, name, host);
  OpenFile file;
  file.mode = FileMode::input;
  file.name = std::string(name);
  file.host = std::move(host);
  file.text = fields::TextCursor(std::move(*text));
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
  std::string target = target_of(operation, name, host);
  if (const auto refusal = disk::replaceable(target); refusal != disk::Refusal::none) {
    refused(refusal, operation, name, host);
  }
  auto made = disk::create_private(target, private_extension);
  if (!made) refused_now(operation, name, host);
  OpenFile file;
  file.mode = FileMode::replacement;
  file.name = std::string(name);
  file.host = std::move(host);
  file.disk = std::move(made->file);
  file.temporary = std::move(made->path);
  file.target = std::move(target);
  m.open_files.emplace(number, std::move(file));
}

void commit_replacement(Machine& m, int number) {
  constexpr const char* operation = "commit_replacement";
  auto& numbered = file_numbered(m, number, operation);
  if (numbered.mode != FileMode::replacement) fatal("Bad file mode", operation, numbered.name);
  OpenFile file = std::move(numbered);
  m.open_files.erase(number);
  try {
    finish(m, file);
  } catch (const FatalError&) {
    drop(file);
    throw;
  }
  if (!disk::rename_over(file.temporary, file.target)) {
    const int error = errno;
    ::unlink(file.temporary.c_str());
    errno = error;
    refused_now(operation, file.name, file.host);
  }
  disk::sync_directory(disk::folder_of(file.target));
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
  if (!disk::rename_new(target, aside)) {
    if (errno == EEXIST) return false;
    refused_now(operation, name, host);
  }
  if (!disk::create_empty(target, aside)) refused_now(operation, name, host);
  disk::sync_directory(folder);
  if (!machine::host(m).make_files_durable()) fatal(disk_full, operation, std::string(name));
  return true;
}

std::optional<std::string> file_version(Machine& m, std::string_view name) {
  constexpr const char* operation = "file_version";
  const auto target = disk::final_target(dos::host_name(m, name, operation));
  if (!target) return std::nullopt;
  const auto version = disk::version_of(*target);
  if (!version) return std::nullopt;
  return std::to_string(version->device) + ":" + std::to_string(version->inode) + ":" + std::to_string(version->size) +
         ":" + std::to_string(version->changed_ns);
}

// The hold is an open lock file: the service layer's descriptor closes it, which releases it.
FileLock::~FileLock() { const disk::Descriptor held(fd_); }

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  // Taken from `other` before this one's is let go, so a lock moved onto itself stays held.
  const disk::Descriptor released(std::exchange(fd_, std::exchange(other.fd_, -1)));
  return *this;
}

FileLock lock_for_update(Machine& m, std::string_view name, const LockWait& wait) {
  constexpr const char* operation = "lock_file";
  const std::string host = dos::host_name(m, name, operation);
  const std::filesystem::path target = target_of(operation, name, host);
  const std::string lock_path =
      (target.parent_path() / (target.stem().string() + std::string(lock_extension))).string();
  auto opened = disk::open_lock_file(lock_path);
  if (!opened.file.is_open()) refused(opened.refusal, operation, name, host);
  const auto shown_notice = [&wait, &m] {
    if (!wait.notice) return;
    wait.notice();
    machine::host(m).present(machine::adapter(m));
  };
  switch (disk::wait_for_lock(opened.file, wait.notice_after, wait.give_up_after, shown_notice)) {
    case disk::LockResult::taken: break;
    case disk::LockResult::timed_out:
      fatal("Permission denied", operation, std::string(name) + " (another game kept it busy)");
    case disk::LockResult::failed: refused_now(operation, name, host);
  }
  // The lock lasts as long as its descriptor is open: the FileLock owns it from here.
  return FileLock(opened.file.release());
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
    throw;
  }
}

void write_fields(Machine& m, int number, std::initializer_list<PrintItem> items, bool ends_line) {
  constexpr const char* operation = "write_fields";
  auto& file = file_numbered(m, number, operation);
  if (!writing(file)) fatal("Bad file mode", operation, file.name);
  for (const auto& item : items) {
    if (const auto* text = std::get_if<std::string_view>(&item.value())) {
      file.pending += *text;
    } else {
      file.pending += number_to_text(std::get<double>(item.value()));
      file.pending += ' ';
    }
  }
  if (ends_line) file.pending += "\r\n";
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
  m.open_files.erase(it);
  if (file.mode == FileMode::replacement) {
    drop(file);
  } else {
    finish(m, file);
  }
}

bool file_exists(Machine& m, std::string_view name) { return dos::present(dos::host_name(m, name, "file_exists")); }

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
