#pragma once
// The title page, the score card and the hall of fame.

namespace golf {

void show_title();
void show_score_card();
void show_hall_of_fame();
void reset_fame_table();
bool any_player_qualifies();
void zero_empty_slots();

// The hall-of-fame file.
inline constexpr const char* fame_file_name = "ZARIZ18.DAT";

}  // namespace golf
