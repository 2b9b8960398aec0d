#pragma once
// The boss key: the game hidden behind a plain text screen until "r".

namespace golf {

void boss_screen();

}  // namespace golf
