// The parts of the host's files that every host shares: built on each host's own calls.
#include "platform/host_files.h"

#include <cstdio>
#include <string>
#include <utility>

namespace platform::host {

namespace fs = std::filesystem;

Result<std::string> read_bounded(const File& file, std::size_t most) {
  auto start = read_start(file, most);
  if (!start) return start.error();
  if (!start->whole) return FileError{Failure::too_large, "File too large"};
  return std::move(start->bytes);
}

Result<std::string> read_bounded(const fs::path& path, std::size_t most) {
  const auto file = open(path, OpenMode{});
  if (!file) return file.error();
  const auto info = status(*file);
  if (!info) return info.error();
  // Refused before a byte is read when it is too large already.
  if (info->size > most) return FileError{Failure::too_large, "File too large"};
  return read_bounded(*file, most);
}

void write_error_line(std::string_view text) {
  std::string line(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace platform::host
