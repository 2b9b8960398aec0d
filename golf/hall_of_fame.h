#pragma once
// The hall of fame: the board file read, updated with the players who qualify, and shown.

namespace golf {

struct Game;

void show_hall_of_fame(Game& game);
void reset_fame_table(Game& game);
bool any_player_qualifies(Game& game);
void zero_empty_slots(Game& game);

// The hall-of-fame file.
inline constexpr const char* fame_file_name = "ZARIZ18.DAT";

}  // namespace golf
