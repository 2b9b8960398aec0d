#pragma once
// The ball meets a wall: the rebound and its click.

namespace golf {

struct Game;

void rebound_ball(Game& game);
// The click of a wall hit or a pop-out, when sound is on.
void play_click(Game& game);

}  // namespace golf
