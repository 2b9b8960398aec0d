#pragma once
// The cup: the drop or the pop-out, and the holing sequence that completes the hole.

namespace golf {

// Length of the hole pause, in milliseconds.
inline constexpr int hole_pause_ms = 1500;

void check_cup();
void hole_ball();  // the holing sequence: score, ball holed, finish_hole
void finish_hole();
void hole_pause();

}  // namespace golf
