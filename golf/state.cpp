#include "golf/state.h"

#include "services/numbers.h"

namespace golf {

namespace {

// Index of cell (col, row) in course_map, or -1 for a cell outside the grid. A hole file, the
// putter beside a ball at the edge or the corner move of a rebound may name such a cell; the
// flat index would then land on another cell or outside the table.
int cell_index(float col, float row) {
  const int c = services::round_to_int(col);
  const int r = services::round_to_int(row);
  if (!on_grid(c, r)) return -1;
  return r * grid_size + c;
}

}  // namespace

std::int16_t map_at(Game& game, float col, float row) {
  const int index = cell_index(col, row);
  return index < 0 ? std::int16_t{0} : game.state.course_map[static_cast<std::size_t>(index)];
}

void set_map(Game& game, float col, float row, std::int16_t value) {
  const int index = cell_index(col, row);
  if (index >= 0) game.state.course_map[static_cast<std::size_t>(index)] = value;
}

}  // namespace golf
