#pragma once
// The cup: the drop or the pop-out, and the holing sequence that completes the hole.

namespace golf {

struct Game;

// Length of the hole pause, in milliseconds.
inline constexpr int hole_pause_ms = 1500;

void check_cup(Game& game);
void hole_ball(Game& game);  // the holing sequence: score, ball holed, finish_hole
void finish_hole(Game& game);
void hole_pause(Game& game);

}  // namespace golf
