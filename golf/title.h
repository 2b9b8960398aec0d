#pragma once
// The title page: a ball rebounding in its lane until a key is pressed.

namespace golf {

struct Game;

void show_title(Game& game);

}  // namespace golf
