#pragma once
// The ball in play: aiming, the roll, rebounds, the cup and the end of a hole.

namespace golf {

void place_putter();
void roll_ball();
void step_pause();
void rebound_ball();
void check_cup();
void hole_ball();  // the holing sequence: score, ball_in_play = 0, finish_hole
void finish_hole();
void hole_pause();

}  // namespace golf
