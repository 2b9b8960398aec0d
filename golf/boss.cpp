// The boss key: a plain text screen until a lower-case "r", then the hole as it was.
#include <string>

#include "golf/boss.h"
#include "golf/course.h"
#include "golf/state.h"
#include "golf/turn_line.h"
#include "services/graphics.h"
#include "services/keyboard.h"
#include "services/screen.h"

namespace golf {

void boss_screen() {
  services::set_screen_mode(*machine, 0, 1);
  services::set_text_width(*machine, 80);
  services::print_text(*machine, "READY => ", true);
  while (services::wait_keys(*machine, 1) != "r") {
  }
  services::set_screen_mode(*machine, 1, 0);
  select_course_colours();
  draw_layout(state.layout_file_name);
  clear_message_area();
  services::print_text(*machine, "HOLE #");
  services::print_number(*machine, state.reference_number);
  services::print_text(*machine, "    PAR ");
  services::print_number(*machine, state.current_par, true);
  services::end_line(*machine);
  print_turn_line(state.player_names[static_cast<std::size_t>(state.current_player)]);
}

}  // namespace golf
