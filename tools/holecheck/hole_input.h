#pragma once
// Reads a hole file given to the checker: only a regular file, and only as much as a hole file
// can hold, so that a FIFO, a device or an endless file never stalls or swamps the checker.
#include <cstddef>
#include <filesystem>
#include <string>
#include <variant>

namespace tools::hole_check {

// Far above any hole a 40 x 40 grid needs, far below what would strain the checker.
inline constexpr std::size_t max_hole_bytes = std::size_t{1} << 20;

struct ReadFailure {
  std::string why;  // "no such file", "it is a FIFO, not a regular file", ...
};

// Why bytes above max_hole_bytes are not checked.
ReadFailure too_large_failure();

// The file's bytes, or why it cannot be checked.
std::variant<std::string, ReadFailure> read_hole_file(const std::filesystem::path& file);

}  // namespace tools::hole_check
