#pragma once
// Reading the tools' small input files without trusting what the path names.
#include <cstddef>
#include <filesystem>
#include <string>

namespace tools {

// The bytes of a small input file, `what` naming it in messages ("the script"). Refuses, with
// std::runtime_error, what is not a regular file (without blocking on a FIFO or a device) and
// a file of more than `most` bytes.
std::string read_small_file(const std::filesystem::path& path, std::size_t most, const std::string& what);

}  // namespace tools
