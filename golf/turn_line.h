#pragma once
// The status line of a turn.
#include <string>

namespace golf {

// "NAME'S TURN" at the cursor, cut to the row so that it never moves the course.
void print_turn_line(const std::string& name);

}  // namespace golf
