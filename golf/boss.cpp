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
  services::set_screen_mode(0, 1);
  services::set_text_width(80);
  services::print_text("READY => ", true);
  while (services::wait_keys(1) != "r") {
  }
  services::set_screen_mode(1, 0);
  select_course_colours();
  draw_layout(state.layout_file_name);
  clear_message_area();
  services::print_text("HOLE #");
  services::print_number(state.reference_number);
  services::print_text("    PAR ");
  services::print_number(state.current_par, true);
  services::end_line();
  print_turn_line(state.player_names[static_cast<std::size_t>(state.current_player)]);
}

}  // namespace golf
