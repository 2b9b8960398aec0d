// The turn line of the message area: the player's name and "'S TURN".
#include <algorithm>
#include <string>
#include <string_view>

#include "golf/state.h"
#include "golf/turn_line.h"
#include "services/numbers.h"
#include "services/screen.h"

namespace golf {

namespace {

constexpr std::string_view turn_suffix = "'S TURN";

}  // namespace

// A line longer than the room left on the row would wrap onto the bottom row of the message area,
// and its line end there would scroll the screen up a text row, moving the walls off the cells
// the ball rolls over. So a long name is cut to make the line end in the row's last column. Such
// a line takes no line end of its own: after the last column the cursor wraps to the start of
// the next row, just where a shorter line's line end leaves it.
void print_turn_line(Game& game, const std::string& name) {
  const int room = services::text_width(game.m) - services::cursor_column(game.m) + 1;
  const std::string line = name + std::string(turn_suffix);
  if (static_cast<int>(line.size()) < room) {
    services::print_text(game.m, line, true);
    return;
  }
  const int name_room = std::max(room - static_cast<int>(turn_suffix.size()), 0);
  services::print_text(game.m, services::first_chars(name, name_room) + std::string(turn_suffix));
}

}  // namespace golf
