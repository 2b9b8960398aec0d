#pragma once
// Hole files, the cell grid and the message area below the course.
#include <string>

namespace golf {

void load_hole(int n);
void draw_layout(const std::string& name);
void draw_cell(float col, float row);
void draw_h_wall(float a, float b, float r);
void draw_v_wall(float a, float b, float c);
void draw_d_cell(float& col, float& row);
// The course's colours: background 9 (light blue) and palette 2, chosen on every return to it.
void select_course_colours();
void clear_message_area();
void clear_course_map();

}  // namespace golf
