// The ball meets a wall. Walls are whole cells and a diagonal wall is a staircase of cells that
// touch at their corners, so the cells around the ball tell a flat wall from a bank or a corner.
#include <cmath>

#include "golf/ball.h"
#include "golf/rebound.h"
#include "golf/state.h"
#include "services/numbers.h"
#include "services/sound.h"

namespace golf {

namespace {

constexpr int click_high_hz = 700;
constexpr int click_low_hz = 300;
constexpr double click_ticks = 0.2;
constexpr float wall_cost = 10;

bool wall_at(Game& game, float col, float row) { return map_at(game, col, row) == wall_cell; }

// A ball moving along one axis: a bank beside the blocked cell turns it a quarter turn along the
// bank, anything else sends it straight back.
void straight_rebound(Game& game, float x, float y) {
  GolfState& s = game.state;
  const float a = s.step_col;
  const float b = s.step_row;
  const float left_col = x + b, left_row = y - a;
  const float ahead_left_col = x + a + b, ahead_left_row = y + b - a;
  const float right_col = x - b, right_row = y + a;
  const float ahead_right_col = x + a - b, ahead_right_row = y + a + b;
  if (off_course(left_col, left_row) || off_course(ahead_left_col, ahead_left_row) ||
      off_course(right_col, right_row) || off_course(ahead_right_col, ahead_right_row)) {
    send_to_tee(game);
    return;
  }
  const bool left = wall_at(game, left_col, left_row);
  const bool right = wall_at(game, right_col, right_row);
  if (left && !right && !wall_at(game, ahead_left_col, ahead_left_row)) {
    s.step_col = -b;
    s.step_row = a;
  } else if (right && !left && !wall_at(game, ahead_right_col, ahead_right_row)) {
    s.step_col = b;
    s.step_row = -a;
  } else {
    s.step_col = -a;
    s.step_row = -b;
  }
}

// A ball moving on a slant bounces off whichever side is blocked; in a corner it comes back
// with its components swapped, and when the cell it would leave by is closed too, it is lifted
// onto the corner cell so that it does not stay trapped in the pocket.
void slanted_rebound(Game& game, float x, float y) {
  GolfState& s = game.state;
  const bool side = wall_at(game, x + sign_of(s.step_col), y);
  const bool ahead = wall_at(game, x, y + sign_of(s.step_row));
  if (side && !ahead) {
    s.step_col = -s.step_col;
    return;
  }
  if (ahead && !side) {
    s.step_row = -s.step_row;
    return;
  }
  const float old_col = s.step_col;
  const float old_row = s.step_row;
  s.step_col = -sign_of(old_col) * std::fabs(old_row);
  s.step_row = -sign_of(old_row) * std::fabs(old_col);
  const auto exit_col = static_cast<float>(services::round_to_int(x + s.step_col));
  const auto exit_row = static_cast<float>(services::round_to_int(y + s.step_row));
  if (wall_at(game, exit_col, exit_row)) {
    s.step_col = sign_of(s.step_col);
    s.step_row = sign_of(s.step_row);
    s.ball_col = x - s.step_row;
    s.ball_row = y - s.step_col;
  }
}

}  // namespace

void play_click(Game& game) {
  if (!game.state.sound_on) return;
  services::play_tone(game.m, click_high_hz, click_ticks);
  services::play_tone(game.m, click_low_hz, click_ticks);
}

void rebound_ball(Game& game) {
  GolfState& s = game.state;
  play_click(game);
  s.shot_power -= wall_cost;
  // A nearly spent ball keeps a little strength so that it leaves the wall; one already far
  // below zero stops after its next step.
  if (s.shot_power < 2 && s.shot_power > -6) s.shot_power = 2;
  const float x = s.ball_col;
  const float y = s.ball_row;
  if (s.step_col != 0 && s.step_row != 0) {
    slanted_rebound(game, x, y);
  } else {
    straight_rebound(game, x, y);
  }
}

}  // namespace golf
