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

void lift_ball(Game& game, float col, float row) {
  set_map(game, col, row, empty_cell);
  put_cell_sprite(game, col, row, game.state.blank_sprite);
}

bool on_cup(Game& game) {
  return game.state.ball_col == game.state.cup_col && game.state.ball_row == game.state.cup_row;
}

enum class After { next_step, stroke_over, go_on };

// A half-move has met a wall: the rebound either ends the stroke or hands back for the next step.
After after_rebound(Game& game) {
  rebound_ball(game);
  return game.state.ball_in_play == BallInPlay::rolling ? After::next_step : After::stroke_over;
}

// The ball has just been drawn on its new cell: the cup may take it.
After after_arrival(Game& game) {
  game.state.dropped = false;
  if (on_cup(game)) check_cup(game);
  if (game.state.dropped) {
    hole_ball(game);
    return After::stroke_over;
  }
  return After::go_on;
}

// One step of the roll: a horizontal and then a vertical half-move.
After roll_step(Game& game) {
  GolfState& s = game.state;
  s.next_col = s.ball_col;
  s.next_row = s.ball_row;
  lift_ball(game, s.ball_col, s.ball_row);
  s.draw_colour = cup_cell;
  draw_cell(game, s.cup_col, s.cup_row);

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
    send_to_tee(game);
    return After::stroke_over;
  }
  if (map_at(game, s.next_col, s.ball_row) == wall_cell) return after_rebound(game);
  place_ball(game, s.next_col, s.ball_row);
  s.ball_col = s.next_col;
  if (After a = after_arrival(game); a != After::go_on) return a;

  lift_ball(game, s.ball_col, s.ball_row);
  if (moves_this_step(s.step_row, s.half_phase_row)) {
    s.next_row = s.ball_row + sign_of(s.step_row);
    s.half_phase_row = 0;
    if (off_course(s.ball_col, s.next_row)) {
      send_to_tee(game);
      return After::stroke_over;
    }
  } else {
    s.half_phase_row = 1;
  }
  if (map_at(game, s.ball_col, s.next_row) == wall_cell) return after_rebound(game);
  place_ball(game, s.ball_col, s.next_row);
  s.ball_row = s.next_row;
  if (After a = after_arrival(game); a != After::go_on) return a;

  s.bump_count = 0;
  s.shot_power -= 1;
  step_pause(game);
  if (s.shot_power < 0) {
    s.ball_in_play = BallInPlay::at_rest;
    return After::stroke_over;
  }
  return After::next_step;
}

}  // namespace

void send_to_tee(Game& game) {
  game.state.ball_col = game.state.tee_col;
  game.state.ball_row = game.state.tee_row;
  game.state.ball_in_play = BallInPlay::at_rest;
}

void put_cell_sprite(Game& game, float col, float row, const services::Sprite& sprite) {
  // A corner bounce can leave the ball in row or column 40, outside the grid and, for column 40,
  // past the right edge of the screen; nothing was ever drawn there, so nothing is put.
  if (!on_grid(col, row)) return;
  services::put_block(game.m, services::round_to_int(cell_width * col), services::round_to_int(cell_height * row),
                      sprite, services::PutAction::copy);
}

void place_ball(Game& game, float col, float row) {
  set_map(game, col, row, ball_cell);
  put_cell_sprite(game, col, row, game.state.ball_sprite);
}

void strike(Game& game, const Stroke& stroke) {
  GolfState& s = game.state;
  s.ball_col = stroke.col;
  s.ball_row = stroke.row;
  s.putter_direction = stroke.direction;
  place_putter(game);
  s.shot_power = stroke.key * strength_per_key;
  s.half_phase_col = 0;
  s.half_phase_row = 0;
  // A ball that ended its last stroke stuck leaves bump_count above 4; cleared here, the new
  // stroke is not lost at its first step.
  s.bump_count = 0;
  roll_ball(game);
}

void place_putter(Game& game) {
  GolfState& s = game.state;
  // Directions are 1-16; anything else is brought into that range rather than read past the table.
  const int index = ((services::round_to_int(s.putter_direction) - 1) % 16 + 16) % 16;
  const PutterOffset& offset = putter_offsets[static_cast<std::size_t>(index)];
  s.putter_col = s.ball_col + static_cast<float>(offset.cols);
  s.putter_row = s.ball_row + static_cast<float>(offset.rows);
  s.step_col = -static_cast<float>(offset.cols) / 2;
  s.step_row = -static_cast<float>(offset.rows) / 2;
}

void roll_ball(Game& game) {
  game.state.ball_in_play = BallInPlay::rolling;
  while (roll_step(game) == After::next_step) {
  }
}

void step_pause(Game& game) { services::pause_ms(game.m, step_pause_ms); }

}  // namespace golf
