#pragma once
// The boss key: the game hidden behind a plain text screen until "r".

namespace golf {

struct Game;

void boss_screen(Game& game);

}  // namespace golf
