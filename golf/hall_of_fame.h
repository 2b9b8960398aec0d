#pragma once
// The hall of fame: the board file read, updated with the players who qualify, and shown.

namespace golf {

void show_hall_of_fame();
void reset_fame_table();
bool any_player_qualifies();
void zero_empty_slots();

// The hall-of-fame file.
inline constexpr const char* fame_file_name = "ZARIZ18.DAT";

}  // namespace golf
