/*
 * Reads a hole file up to a fixed limit and turns a failed read into words for the user. Known
 * failures get wording of their own, with kind_text naming what stands in a file's place; the rest
 * keep the host layer's message.
 */
#include "tools/holecheck/hole_input.h"

#include "platform/host_files.h"

namespace tools::hole_check {

namespace {

namespace host = platform::host;

std::string kind_text(host::Failure failure) {
  switch (failure) {
    case host::Failure::folder: return "a folder";
    case host::Failure::fifo: return "a FIFO";
    case host::Failure::device: return "a device";
    case host::Failure::socket: return "a socket";
    default: return "not a plain file";
  }
}

}  // namespace

ReadFailure too_large_failure() {
  // With the limit at 1 << 20 this reads "more than 1048576 bytes, too large for a hole file".
  return ReadFailure{"more than " + std::to_string(max_hole_bytes) + " bytes, too large for a hole file"};
}

std::variant<std::string, ReadFailure> read_hole_file(const std::filesystem::path& file) {
  auto read = host::read_bounded(file, max_hole_bytes);
  if (read) return std::move(*read);
  const host::Failure failure = read.error().failure;
  // A link whose target is gone reads the same as a missing file.
  if (failure == host::Failure::missing || failure == host::Failure::dangling_link) return ReadFailure{"no such file"};
  if (failure == host::Failure::too_large) return too_large_failure();
  if (host::not_a_file(failure)) return ReadFailure{"it is " + kind_text(failure) + ", not a regular file"};
  return ReadFailure{read.error().message};
}

}  // namespace tools::hole_check
