#include "services/files.h"

#include <cerrno>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <unistd.h>

#include "services/disk_file.h"
#include "services/dos_names.h"
#include "services/error.h"
#include "services/field_reader.h"
#include "services/machine.h"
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

enum class FileMode { input, output, append };

struct OpenFile {
  FileMode mode = FileMode::input;
  std::string host;
  fields::TextCursor text;  // input
  disk::Descriptor disk;    // output and append
  std::string pending;      // written but not yet handed to the system
};

std::map<int, OpenFile> open_files;

bool writing(const OpenFile& file) { return file.mode != FileMode::input; }

OpenFile& file_numbered(int number, const char* operation) {
  const auto it = open_files.find(number);
  if (it == open_files.end()) fatal("Bad file number", operation);
  return it->second;
}

// Opening checks shared by the three modes; returns the host name of the file.
std::string check_opening(int number, std::string_view name, FileMode mode, const char* operation) {
  if (number < lowest_file_number || number > highest_file_number) fatal("Bad file number", operation);
  if (open_files.contains(number)) fatal("File already open", operation);
  std::string host = dos::host_name(name, operation);
  for (const auto& [other, file] : open_files) {
    if (file.host == host && (writing(file) || mode != FileMode::input)) {
      fatal("File already open", operation);
    }
  }
  return host;
}

[[noreturn]] void refused(const char* operation) {
  fatal(errno == ENOSPC || errno == EDQUOT ? disk_full : access_error, operation);
}

void hand_over(OpenFile& file, const char* operation) {
  if (!disk::write_all(file.disk, file.pending)) {
    file.pending.clear();
    fatal(disk_full, operation);
  }
  file.pending.clear();
}

void open_for_writing(int number, std::string host, FileMode mode, bool truncate,
                      const char* operation) {
  OpenFile file;
  file.mode = mode;
  file.disk = disk::open_for_writing(host, truncate);
  if (!file.disk.is_open()) refused(operation);
  if (!truncate && !disk::position_for_append(file.disk)) refused(operation);
  file.host = std::move(host);
  open_files.emplace(number, std::move(file));
}

// Ends a file taken out of the table: the end mark and the rest of the text go to the disk.
void finish(OpenFile& file) {
  if (!writing(file)) return;
  constexpr const char* operation = "close_file";
  file.pending += end_mark;
  hand_over(file, operation);
  if (!disk::sync(file.disk) || !file.disk.close()) fatal(disk_full, operation);
  if (!machine::host().make_files_durable()) fatal(disk_full, operation);
}

bool open_anywhere(const std::string& host) {
  for (const auto& [number, file] : open_files) {
    if (file.host == host) return true;
  }
  return false;
}

}  // namespace

namespace machine {

void reset_files() {
  try {
    close_all_files();
  } catch (const FatalError&) {
    // A file left open by an earlier machine has nobody left to hear about it.
  }
}

}  // namespace machine

void open_input(int number, std::string_view name) {
  constexpr const char* operation = "open_input";
  std::string host = check_opening(number, name, FileMode::input, operation);
  const auto disk = disk::open_for_reading(host);
  if (!disk.is_open()) fatal(errno == ENOENT ? file_not_found : access_error, operation);
  auto text = disk::read_text(disk);
  if (!text) fatal(access_error, operation);
  OpenFile file;
  file.mode = FileMode::input;
  file.host = std::move(host);
  file.text = fields::TextCursor(std::move(*text));
  open_files.emplace(number, std::move(file));
}

void open_output(int number, std::string_view name) {
  constexpr const char* operation = "open_output";
  std::string host = check_opening(number, name, FileMode::output, operation);
  open_for_writing(number, std::move(host), FileMode::output, true, operation);
}

void open_append(int number, std::string_view name) {
  constexpr const char* operation = "open_append";
  std::string host = check_opening(number, name, FileMode::append, operation);
  open_for_writing(number, std::move(host), FileMode::append, false, operation);
}

void read_fields(int number, std::initializer_list<FieldTarget> targets) {
  constexpr const char* operation = "read_fields";
  auto& file = file_numbered(number, operation);
  if (writing(file)) fatal("Bad file mode", operation);
  for (const auto& target : targets) {
    if (file.text.at_end()) fatal("Input past end", operation);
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

void write_fields(int number, std::initializer_list<PrintItem> items, bool ends_line) {
  constexpr const char* operation = "write_fields";
  auto& file = file_numbered(number, operation);
  if (!writing(file)) fatal("Bad file mode", operation);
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

bool at_end(int number) {
  constexpr const char* operation = "at_end";
  auto& file = file_numbered(number, operation);
  if (writing(file)) fatal("Bad file mode", operation);
  return file.text.at_end();
}

void close_file(int number) {
  const auto it = open_files.find(number);
  if (it == open_files.end()) return;
  OpenFile file = std::move(it->second);
  open_files.erase(it);
  finish(file);
}

void delete_file(std::string_view name) {
  constexpr const char* operation = "delete_file";
  const std::string host = dos::host_name(name, operation);
  if (open_anywhere(host)) fatal("File already open", operation);
  if (::unlink(host.c_str()) != 0) {
    fatal(errno == ENOENT ? file_not_found : access_error, operation);
  }
}

bool file_exists(std::string_view name) { return dos::present(dos::host_name(name, "file_exists")); }

void rename_file(std::string_view from, std::string_view to) {
  constexpr const char* operation = "rename_file";
  const std::string old_host = dos::host_name(from, operation);
  const std::string new_host = dos::host_name(to, operation);
  if (open_anywhere(old_host) || open_anywhere(new_host)) fatal("File already open", operation);
  if (std::rename(old_host.c_str(), new_host.c_str()) != 0) {
    fatal(errno == ENOENT ? file_not_found : access_error, operation);
  }
  disk::sync_directory();
  if (!machine::host().make_files_durable()) fatal(disk_full, operation);
}

void close_all_files() {
  std::optional<FatalError> first_error;
  while (!open_files.empty()) {
    try {
      close_file(open_files.begin()->first);
    } catch (const FatalError& error) {
      if (!first_error) first_error = error;
    }
  }
  if (first_error) throw *first_error;
}

}  // namespace services
