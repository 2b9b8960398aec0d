#pragma once
// What the fuzz targets share: a fresh emulated machine per input, and a private folder that the
// machine's program sees as its current directory, to put the input into as a file it reads.
#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/headless/headless.h"
#include "services/session.h"

namespace fuzz {

// This process's own folder, made on first use.
const std::filesystem::path& scratch_folder();
// Empties the folder: what one input left behind (a board kept aside as damaged, a lock file)
// must not change how the next one runs.
void empty_scratch_folder();
// Writes a file into the folder.
void put_file(const char* name, std::string_view bytes);

// The machine an input runs on.
struct Machine {
  platform::HeadlessPlatform host;
  services::Session session{host, scratch_folder()};
  services::Machine& m = session.machine();
};

}  // namespace fuzz
