#pragma once
// The ball in play: aiming, the roll, rebounds, the cup and the end of a hole.
#include "services/graphics.h"

namespace golf {

void place_putter();
void roll_ball();
void step_pause();
void rebound_ball();
void check_cup();
void hole_ball();  // the holing sequence: score, ball_in_play = 0, finish_hole
void finish_hole();
void hole_pause();

// Copies an 8 x 4 sprite over cell (col, row); cells outside the grid are left alone.
void put_cell_sprite(float col, float row, const services::Sprite& sprite);
// The click of a wall hit or a pop-out, when sound is on.
void play_click();

}  // namespace golf
