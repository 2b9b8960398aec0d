#pragma once
// The ball in play: aiming and the roll.
#include "services/sprite.h"

namespace golf {

struct Game;

// Length of the pause after each completed step of the rolling ball, in milliseconds.
inline constexpr int step_pause_ms = 20;

// Strength a shot key gives the ball for each unit of its value ("0" strikes as 10).
inline constexpr float strength_per_key = 13;

// A stroke as the shot keys make it: the ball on cell (col, row), the putter turned to
// `direction` (1-16) and struck with a key of value `key` (1-10).
struct Stroke {
  float col = 0;
  float row = 0;
  float direction = 1;
  float key = 1;
};

// Plays a stroke: the ball taken to its cell, the putter placed behind it, the strength of the
// key given, the half-step phases and the wall-hit count cleared, and the roll. It draws only
// what the roll draws: the ball is already shown on its cell (show_aim, place_ball).
void strike(Game& game, const Stroke& stroke);
// Ends the stroke with the ball back on its tee spot, not drawn: the next stroke draws it there.
void send_to_tee(Game& game);
// Puts the ball on cell (col, row): a ball cell in the map and the ball on the screen.
void place_ball(Game& game, float col, float row);

void place_putter(Game& game);
void roll_ball(Game& game);
void step_pause(Game& game);

// Copies an 8 x 4 sprite over cell (col, row); cells outside the grid are left alone.
void put_cell_sprite(Game& game, float col, float row, const services::Sprite& sprite);

}  // namespace golf
