/*
 * Keeps a scratch folder per process, where inputs become files.
 */
#include "fuzz_support.h"

#include <unistd.h>
#include <fstream>
#include <string>

namespace fuzz {

const std::filesystem::path& scratch_folder() {
  static const std::filesystem::path folder = [] {
    // The process id keeps fuzzers running side by side apart.
    auto dir = std::filesystem::temp_directory_path() / ("cga-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir;
  }();
  return folder;
}

void empty_scratch_folder() {
  // Only the entries go: scratch_folder creates the folder just once.
  for (const auto& entry : std::filesystem::directory_iterator(scratch_folder())) {
    std::filesystem::remove_all(entry.path());
  }
}

void put_file(const char* name, std::string_view bytes) {
  // Binary, so newline bytes are written untranslated.
  std::ofstream out(scratch_folder() / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fuzz
