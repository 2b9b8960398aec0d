// Aiming and the rolling ball: the putter's sixteen positions and the step loop that carries the
// ball cell by cell until the stroke ends.
#include "golf/ball.h"
#include "golf/course.h"
#include "golf/cup.h"
#include "golf/rebound.h"

#include <array>
#include <cmath>

#include "golf/state.h"
#include "services/graphics.h"
#include "services/numbers.h"

namespace golf {

namespace {

struct PutterOffset {
  int cols;
  int rows;
};

// Putter cell relative to the ball for directions 1-16, counter-clockwise from straight below.
// The ball always leaves directly away from the putter, at half the offset per step.
// clang-format off
constexpr std::array<PutterOffset, 16> putter_offsets{{
    {0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}, {2, -1}, {2, -2}, {1, -2},          // below, right
    {0, -2}, {-1, -2}, {-2, -2}, {-2, -1}, {-2, 0}, {-2, 1}, {-2, 2}, {-1, 2},  // above, left
}};
// clang-format on

// Whether a step component moves the ball a cell in this step; a half component moves on every
// second step, which the phase counts.
bool moves_this_step(float component, float phase) {
  const float size = std::fabs(component);
  return size == 1.0f || (size == 0.5f && phase == 1.0f);
}

void lift_ball(float col, float row) {
  set_map(col, row, empty_cell);
  put_cell_sprite(col, row, state.blank_sprite);
}

bool on_cup() { return state.ball_col == state.cup_col && state.ball_row == state.cup_row; }

enum class After { next_step, stroke_over, go_on };

// A half-move has met a wall: the rebound either ends the stroke or hands back for the next step.
After after_rebound() {
  rebound_ball();
  return state.ball_in_play == BallInPlay::rolling ? After::next_step : After::stroke_over;
}

// The ball has just been drawn on its new cell: the cup may take it.
After after_arrival() {
  state.dropped = false;
  if (on_cup()) check_cup();
  if (state.dropped) {
    hole_ball();
    return After::stroke_over;
  }
  return After::go_on;
}

// One step of the roll: a horizontal and then a vertical half-move.
After roll_step() {
  GolfState& s = state;
  s.next_col = s.ball_col;
  s.next_row = s.ball_row;
  lift_ball(s.ball_col, s.ball_row);
  s.draw_colour = 1;
  draw_cell(s.cup_col, s.cup_row);

  if (moves_this_step(s.step_col, s.half_phase_col)) {
    s.next_col = s.ball_col + sign_of(s.step_col);
    s.half_phase_col = 0;
  } else {
    s.half_phase_col = 1;
  }
  s.bump_count += 1;
  if (s.bump_count > 4) {
    s.ball_in_play = BallInPlay::at_rest;  // boxed in: it stays where it is, undrawn until the next stroke
    return After::stroke_over;
  }
  // The current row is tested too, so a ball a corner bounce left on row 0 or 40 goes home.
  if (off_course(s.next_col, s.ball_row)) {
    send_to_tee();
    return After::stroke_over;
  }
  if (map_at(s.next_col, s.ball_row) == wall_cell) return after_rebound();
  place_ball(s.next_col, s.ball_row);
  s.ball_col = s.next_col;
  if (After a = after_arrival(); a != After::go_on) return a;

  lift_ball(s.ball_col, s.ball_row);
  if (moves_this_step(s.step_row, s.half_phase_row)) {
    s.next_row = s.ball_row + sign_of(s.step_row);
    s.half_phase_row = 0;
    if (off_course(s.ball_col, s.next_row)) {
      send_to_tee();
      return After::stroke_over;
    }
  } else {
    s.half_phase_row = 1;
  }
  if (map_at(s.ball_col, s.next_row) == wall_cell) return after_rebound();
  place_ball(s.ball_col, s.next_row);
  s.ball_row = s.next_row;
  if (After a = after_arrival(); a != After::go_on) return a;

  s.bump_count = 0;
  s.shot_power -= 1;
  step_pause();
  if (s.shot_power < 0) {
    s.ball_in_play = BallInPlay::at_rest;
    return After::stroke_over;
  }
  return After::next_step;
}

}  // namespace

void send_to_tee() {
  state.ball_col = state.tee_col;
  state.ball_row = state.tee_row;
  state.ball_in_play = BallInPlay::at_rest;
}

void put_cell_sprite(float col, float row, const services::Sprite& sprite) {
  // A corner bounce can leave the ball in row or column 40, outside the grid and, for column 40,
  // past the right edge of the screen; nothing was ever drawn there, so nothing is put.
  if (!on_grid(col, row)) return;
  services::put_block(*machine, services::round_to_int(cell_width * col), services::round_to_int(cell_height * row),
                      sprite, services::PutAction::copy);
}

void place_ball(float col, float row) {
  set_map(col, row, ball_cell);
  put_cell_sprite(col, row, state.ball_sprite);
}

void strike(const Stroke& stroke) {
  GolfState& s = state;
  s.ball_col = stroke.col;
  s.ball_row = stroke.row;
  s.putter_direction = stroke.direction;
  place_putter();
  s.shot_power = stroke.key * strength_per_key;
  s.half_phase_col = 0;
  s.half_phase_row = 0;
  // A ball that ended its last stroke stuck leaves bump_count above 4; cleared here, the new
  // stroke is not lost at its first step.
  s.bump_count = 0;
  roll_ball();
}

void place_putter() {
  GolfState& s = state;
  // Directions are 1-16; anything else is brought into that range rather than read past the table.
  const int index = ((services::round_to_int(s.putter_direction) - 1) % 16 + 16) % 16;
  const PutterOffset& offset = putter_offsets[static_cast<std::size_t>(index)];
  s.putter_col = s.ball_col + static_cast<float>(offset.cols);
  s.putter_row = s.ball_row + static_cast<float>(offset.rows);
  s.step_col = -static_cast<float>(offset.cols) / 2;
  s.step_row = -static_cast<float>(offset.rows) / 2;
}

void roll_ball() {
  state.ball_in_play = BallInPlay::rolling;
  while (roll_step() == After::next_step) {
  }
}

void step_pause() { services::pause_ms(*machine, step_pause_ms); }

}  // namespace golf
