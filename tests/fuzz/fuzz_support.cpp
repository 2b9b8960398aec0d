#include "fuzz_support.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fuzz {

void enter_scratch_folder() {
  static bool entered = false;
  if (entered) {
    // What one input left behind (a board kept aside as damaged, a lock file) must not change
    // how the next one runs.
    for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(entry.path());
    return;
  }
  auto dir = std::filesystem::temp_directory_path() / ("cga-fuzz-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  entered = true;
}

void put_file(const char* name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fuzz
