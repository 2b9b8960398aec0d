#pragma once
// Hole files, the cell grid, the message area; the shot keys and the boss key.
#include <string>

namespace golf {

// Length of the pause after each completed step of the rolling ball, and of the hole pause.
inline constexpr int step_pause_ms = 20;
inline constexpr int hole_pause_ms = 1500;

void load_hole(int n);
void draw_layout(const std::string& name);
void draw_cell(float col, float row);
void draw_h_wall(float a, float b, float r);
void draw_v_wall(float a, float b, float c);
void draw_d_cell(float& col, float& row);
void clear_message_area();
// "NAME'S TURN" at the cursor, cut to the row so that it never moves the course.
void print_turn_line(const std::string& name);
void clear_course_map();

// Shot input
void play_stroke();
// Shows the aim: the cup, the ball on its cell and the putter, which remembers the cell it covers.
void show_aim();
// Gives the putter cell back the value it covered, on the screen and in the map.
void erase_putter();
std::string read_shot_key();

// Boss key
void boss_screen();

}  // namespace golf
