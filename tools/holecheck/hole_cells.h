#pragma once
// What the checker's two searches of a hole share: the grid as a plain map of cell codes, a
// cell's index, and the far-off tee that tells a ball sent back to its tee from any other end.
#include <array>
#include <cstddef>
#include <cstdint>

#include "golf/ball.h"
#include "golf/course.h"
#include "golf/state.h"
#include "services/numbers.h"
#include "tools/holecheck/hole_search.h"

namespace tools::hole_check {

using Map = std::array<std::int16_t, golf::grid_size * golf::grid_size>;

inline constexpr std::size_t cells = golf::grid_size * golf::grid_size;
inline constexpr std::size_t shots_per_cell = directions * keys;
// The tee stands here while a stroke is played, far off the grid, so that a ball sent back to
// it is told apart from a ball that comes to rest.
inline constexpr float far_tee = -1000;

inline std::size_t cell_of(float col, float row) {
  return static_cast<std::size_t>(services::round_to_int(row) * golf::grid_size + services::round_to_int(col));
}

// One stroke as the shot keys play it, on a hole whose walls are `walls`: the cup shown, the
// ball on `cell`, the putter aimed and the ball struck, with the tee far off.
inline void strike_from(golf::Game& game, const Map& walls, std::size_t cell, Shot shot) {
  auto& s = game.state;
  s.course_map = walls;
  s.draw_colour = golf::cup_cell;
  golf::draw_cell(game, s.cup_col, s.cup_row);
  const auto col = static_cast<float>(cell % golf::grid_size);
  const auto row = static_cast<float>(cell / golf::grid_size);
  golf::place_ball(game, col, row);
  s.tee_col = far_tee;
  s.tee_row = far_tee;
  golf::strike(game, {col, row, static_cast<float>(shot.direction), static_cast<float>(shot.key)});
}

}  // namespace tools::hole_check
