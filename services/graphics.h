#pragma once
// Pixel graphics of the two graphics modes: lines, boxes, pixels and picture blocks.
#include "services/sprite.h"

namespace services {

enum class PutAction { exclusive_or, copy };

void draw_line(int x1, int y1, int x2, int y2, int colour = 3);
void fill_box(int x1, int y1, int x2, int y2, int colour = 3);
// The box form whose second corner is given as an offset from the first.
void fill_box_offset(int x, int y, int dx, int dy, int colour = 3);
void set_pixel(int x, int y, int colour = 3);
int get_pixel(int x, int y);
void capture_block(int x1, int y1, int x2, int y2, Sprite& sprite);
void put_block(int x, int y, const Sprite& sprite, PutAction action = PutAction::exclusive_or);

}  // namespace services
