#pragma once
// The ball meets a wall: the rebound and its click.

namespace golf {

void rebound_ball();
// The click of a wall hit or a pop-out, when sound is on.
void play_click();

}  // namespace golf
