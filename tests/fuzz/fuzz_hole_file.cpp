// The hole loader on arbitrary file bytes, drawn on the headless machine: it draws the hole or
// stops with a fatal error; it never touches memory outside the grid and always finishes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "golf/course.h"
#include "golf/state.h"
#include "services/error.h"
#include "services/files.h"
#include "services/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::empty_scratch_folder();
  fuzz::put_file("HOLE1.DAT", std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz::Machine machine;
  services::Machine& m = machine.m;
  golf::Game game(m);
  game.state.current_hole = 1;
  try {
    services::set_screen_mode(m, 1, 0);
    golf::select_course_colours(game);
    golf::load_hole(game, 1);
  } catch (const services::FatalError&) {
  }
  services::close_all_files(m);
  return 0;
}
