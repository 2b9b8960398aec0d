#include "tools/holecheck/hole_input.h"

#include <cerrno>
#include <cstring>

#include "tools/replay/small_file.h"

namespace tools::hole_check {

namespace {

std::string kind_text(NotRead why) {
  switch (why) {
    case NotRead::folder: return "a folder";
    case NotRead::fifo: return "a FIFO";
    case NotRead::device: return "a device";
    case NotRead::socket: return "a socket";
    default: return "not a plain file";
  }
}

}  // namespace

std::variant<std::string, ReadFailure> read_hole_file(const std::filesystem::path& file) {
  auto read = read_bounded_file(file, max_hole_bytes);
  if (auto* bytes = std::get_if<std::string>(&read)) return std::move(*bytes);
  const ReadRefusal refusal = std::get<ReadRefusal>(read);
  switch (refusal.why) {
    case NotRead::system_error:
      if (refusal.error == ENOENT) return ReadFailure{"no such file"};
      return ReadFailure{std::strerror(refusal.error)};
    case NotRead::too_large:
      return ReadFailure{"more than " + std::to_string(max_hole_bytes) + " bytes, too large for a hole file"};
    default: return ReadFailure{"it is " + kind_text(refusal.why) + ", not a regular file"};
  }
}

}  // namespace tools::hole_check
