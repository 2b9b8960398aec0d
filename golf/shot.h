#pragma once
// One stroke from the player's side: the aim, the turning keys, the strike, the quit key and the
// boss key.
#include <string>

namespace golf {

struct Game;

void play_stroke(Game& game);
// Shows the aim: the cup, the ball on its cell and the putter, which remembers the cell it covers.
void show_aim(Game& game);
// Gives the putter cell back the value it covered, on the screen and in the map.
void erase_putter(Game& game);
std::string read_shot_key(Game& game);

}  // namespace golf
