#pragma once
// Hole files, the cell grid and the message area below the course.
#include <string>
#include <vector>

namespace golf {

struct Game;

// HOLEn.DAT, the file of hole n.
std::string hole_file_name(int n);
// Every hole file the game may load: HOLE1.DAT ... HOLE36.DAT.
std::vector<std::string> hole_file_names();
void load_hole(Game& game, int n);
void draw_layout(Game& game, const std::string& name);
void draw_cell(Game& game, float col, float row);
void draw_h_wall(Game& game, float a, float b, float r);
void draw_v_wall(Game& game, float a, float b, float c);
void draw_d_cell(Game& game, float& col, float& row);
// The course's colours: background 9 (light blue) and palette 2, chosen on every return to it.
void select_course_colours(Game& game);
// Back to the course's screen: mode 1 in colour, with the course's colours.
void enter_course_screen(Game& game);
// Over to the 80-column colour text screen the score card, the hall of fame and the boss key use.
void enter_text_screen(Game& game);
void clear_message_area(Game& game);
void clear_course_map(Game& game);

}  // namespace golf
