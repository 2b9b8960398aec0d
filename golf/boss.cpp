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

void boss_screen(Game& game) {
  enter_text_screen(game);
  services::print_text(game.m, "READY => ", true);
  while (services::wait_keys(game.m, 1) != "r") {
  }
  enter_course_screen(game);
  draw_layout(game, game.state.layout_file_name);
  clear_message_area(game);
  services::print_text(game.m, "HOLE #");
  services::print_number(game.m, game.state.reference_number);
  services::print_text(game.m, "    PAR ");
  services::print_number(game.m, game.state.current_par, true);
  services::end_line(game.m);
  print_turn_line(game, game.state.player_names.at(player_index(game.state)));
}

}  // namespace golf
