#include "tools/replay/small_file.h"

#include <stdexcept>

#include "platform/host_files.h"

namespace tools {
namespace {

namespace host = platform::host;

std::string size_text(std::size_t bytes) {
  constexpr std::size_t mebibyte = 1 << 20;
  if (bytes % mebibyte == 0) return std::to_string(bytes / mebibyte) + " MB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

std::string read_small_file(const std::filesystem::path& path, std::size_t most, const std::string& what) {
  auto read = host::read_bounded(path, most);
  if (read) return std::move(*read);
  const std::string named = what + " " + path.string();
  const host::Failure failure = read.error().failure;
  if (failure == host::Failure::folder) throw std::runtime_error(named + " is a folder, not a file");
  if (failure == host::Failure::too_large) throw std::runtime_error(named + " is larger than " + size_text(most));
  if (host::not_a_file(failure)) throw std::runtime_error(named + " is not a regular file");
  throw std::runtime_error("cannot read " + named + ": " + read.error().message);
}

void check_output_file(const std::filesystem::path& path) {
  // Opened without waiting: a FIFO with no reader would hold an ordinary open for ever.
  const auto file = host::open(path, {host::Access::write, host::Create::if_missing});
  if (file) return;
  const host::Failure failure = file.error().failure;
  // A link to a file yet to be made: writing the output makes it there, as writing through a
  // link does.
  if (failure == host::Failure::dangling_link) return;
  if (failure == host::Failure::fifo)
    throw std::runtime_error("cannot write " + path.string() + ": it is a FIFO, not a file");
  // A folder is refused by the open itself, in the system's words.
  if (host::not_a_file(failure) && failure != host::Failure::folder) {
    throw std::runtime_error("cannot write " + path.string() + ": it is not a regular file");
  }
  throw std::runtime_error("cannot write " + path.string() + ": " + file.error().message);
}

}  // namespace tools
