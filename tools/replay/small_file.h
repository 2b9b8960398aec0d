#pragma once
// Reading the tools' small input files (key scripts, hole files) without trusting what the path
// names: a folder, a FIFO or a device must not block the tool or feed it without end. The
// reading itself is the host's bounded reader (platform/host_files.h); these say why not in
// the tools' words.
#include <cstddef>
#include <filesystem>
#include <string>

namespace tools {

// The bytes of a regular file of at most `most` bytes, or a std::runtime_error whose message
// names the file as `what` ("the script") and says why it was not read.
std::string read_small_file(const std::filesystem::path& path, std::size_t most, const std::string& what);

// Makes sure that writing `path` will not block the tool or write into a device: a FIFO, a
// folder or a device there is refused with a std::runtime_error naming it; a missing file is
// made, empty. Called before an output file is opened.
void check_output_file(const std::filesystem::path& path);

}  // namespace tools
