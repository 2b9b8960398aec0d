#pragma once
// Reading the tools' small input files (key scripts, hole files) without trusting what the path
// names: a folder, a FIFO or a device must not block the tool or feed it without end.
#include <cstddef>
#include <filesystem>
#include <string>
#include <variant>

namespace tools {

// Why an input file was not read.
enum class NotRead {
  system_error,  // the system refused to open or read it; `error` says why
  folder,
  fifo,
  device,
  socket,
  other_kind,  // anything else that is not a regular file
  too_large,   // more than the bound, at the start or while it was read
};

struct ReadRefusal {
  NotRead why = NotRead::system_error;
  int error = 0;  // the errno value, for system_error
};

// The bytes of a regular file of at most `most` bytes, or why it was not read.
std::variant<std::string, ReadRefusal> read_bounded_file(const std::filesystem::path& path, std::size_t most);

// The same, with a std::runtime_error whose message names the file as `what` ("the script").
std::string read_small_file(const std::filesystem::path& path, std::size_t most, const std::string& what);

// Makes sure that writing `path` will not block the tool or write into a device: a FIFO, a
// folder or a device there is refused with a std::runtime_error naming it; a missing file is
// made, empty. Called before an output file is opened.
void check_output_file(const std::filesystem::path& path);

}  // namespace tools
