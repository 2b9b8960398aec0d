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
void clear_message_area();
void clear_course_map();

}  // namespace golf
