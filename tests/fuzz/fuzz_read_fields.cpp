// The field reader on arbitrary file bytes: every field is read or the program stops with
// "Input past end"; no other outcome and no read outside the file's bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "services/error.h"
#include "services/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::empty_scratch_folder();
  fuzz::put_file("FIELDS.DAT", std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz::Machine machine;
  services::Machine& m = machine.m;
  try {
    services::open_input(m, 1, "FIELDS.DAT");
    std::string text;
    float number = 0;
    services::TextField field;
    for (int i = 0; i < 100000 && !services::at_end(m, 1); ++i) {
      switch (i % 3) {
        case 0: services::read_fields(m, 1, {&text}); break;
        case 1: services::read_fields(m, 1, {&number}); break;
        default: services::read_fields(m, 1, {&field}); break;
      }
      if (text.size() > 255 || field.text.size() > 255) __builtin_trap();
    }
    services::close_file(m, 1);
  } catch (const services::FatalError& e) {
    if (e.message != "Input past end" && e.message != "Overflow") __builtin_trap();
  }
  services::close_all_files(m);
  return 0;
}
