#pragma once
// The score card shown after every hole.

namespace golf {

void show_score_card();

}  // namespace golf
