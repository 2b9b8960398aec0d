#pragma once
// What the fuzz targets share: a fresh emulated machine per input, and a private folder to put
// the input into as a file the game reads.
#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/headless.h"
#include "services/session.h"

namespace fuzz {

// The machine an input runs on.
struct Machine {
  platform::HeadlessPlatform host;
  services::Session session{host};
};

// A folder of this process's own, made current once and emptied for every later input; `put`
// writes a file into it.
void enter_scratch_folder();
void put_file(const char* name, std::string_view bytes);

}  // namespace fuzz
