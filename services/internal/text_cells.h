#pragma once
// Inside the service layer only: the adapter's character cells, drawn, blanked and scrolled.
#include <cstdint>
#include "services/machine.h"

namespace services::text {

struct Cell {
  int row = 1;
  int column = 1;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The adapter's memory, cell by cell. In the graphics modes a cell is 8x8
// pixels and a fill value is a colour.
void draw_glyph(Machine& m, Cell cell, std::uint8_t c, std::uint8_t attribute);
void blank_row(Machine& m, int row, std::uint8_t fill);
void blank_all(Machine& m, std::uint8_t fill);
// Moves rows 1-24 up by one and blanks row 24; row 25 stays.
void scroll_up(Machine& m, std::uint8_t fill);
// The line editor's graphics cursor: exclusive-or over the cell, drawn twice to remove it.
void toggle_block_mark(Machine& m, Cell cell, bool lower_half);

}  // namespace services::text
