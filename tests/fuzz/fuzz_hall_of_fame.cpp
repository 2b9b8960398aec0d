// The hall of fame on arbitrary board files: it reads what fits, shows the board, saves it, or
// stops with a file error; nothing is read or written outside its list.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "golf/hall_of_fame.h"
#include "golf/state.h"
#include "services/error.h"
#include "services/files.h"
#include "services/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::empty_scratch_folder();
  fuzz::put_file(golf::fame_file_name, std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz::Machine machine;
  services::Machine& m = machine.m;
  machine.host.queue_keys({platform::KeyEvent::character(' ')});
  golf::Game game(m);
  game.state.player_count = 2;
  game.state.player_names[1] = "ANN";
  game.state.player_names[2] = "BO,B";
  game.state.player_total[1] = -30;
  game.state.player_total[2] = 4;
  try {
    services::set_screen_mode(m, 1, 0);
    golf::show_hall_of_fame(game);
  } catch (const services::FatalError&) {
  } catch (const platform::Stop&) {
  }
  services::close_all_files(m);
  return 0;
}
