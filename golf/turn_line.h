#pragma once
// The status line of a turn.
#include <string>

namespace golf {

struct Game;

// "NAME'S TURN" at the cursor, cut to the row so that it never moves the course.
void print_turn_line(Game& game, const std::string& name);

}  // namespace golf
