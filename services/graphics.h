#pragma once
// Pixel graphics of the two graphics modes: lines, boxes, pixels and picture blocks.
#include "services/machine.h"
#include "services/sprite.h"

namespace services {

enum class PutAction { exclusive_or, copy };

void draw_line(Machine& m, int x1, int y1, int x2, int y2, int colour = 3);
void fill_box(Machine& m, int x1, int y1, int x2, int y2, int colour = 3);
// The box form whose second corner is given as an offset from the first.
void fill_box_offset(Machine& m, int x, int y, int dx, int dy, int colour = 3);
void set_pixel(Machine& m, int x, int y, int colour = 3);
int get_pixel(Machine& m, int x, int y);
void capture_block(Machine& m, int x1, int y1, int x2, int y2, Sprite& sprite);
void put_block(Machine& m, int x, int y, const Sprite& sprite, PutAction action = PutAction::exclusive_or);

}  // namespace services
