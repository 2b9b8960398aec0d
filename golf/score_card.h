#pragma once
// The score card shown after every hole.

namespace golf {

struct Game;

void show_score_card(Game& game);

}  // namespace golf
