// The score card between holes: a 77-column text table of the pars and every player's strokes,
// the nine-hole and eighteen-hole sums and each player's standing against par.
#include <string>
#include <string_view>

#include "golf/course.h"
#include "golf/score_card.h"
#include "golf/state.h"
#include "services/keyboard.h"
#include "services/numbers.h"
#include "services/screen.h"

namespace golf {
namespace {

// Code page 437 box characters: the bar is 0xB3; the rows between players join it with 0xD8
// and end in 0xB5, the bottom row with 0xCF and 0xBE.
constexpr std::string_view bar = "\xB3";
constexpr std::string_view header_front = "HOLE  \xB3 1\xB3 2\xB3 3\xB3 4\xB3 5\xB3 6\xB3 7\xB3 8\xB3 9\xB3IN\xB3";
constexpr std::string_view header_back =
    "10\xB3"
    "11\xB3"
    "12\xB3"
    "13\xB3"
    "14\xB3"
    "15\xB3"
    "16\xB3"
    "17\xB3"
    "18\xB3OUT\xB3"
    "BOTH\xB3PAR\xB3";
constexpr std::string_view separator_front =
    "\xCD\xCD\xCD\xCD\xCD\xCD\xD8\xCD\xCD\xD8\xCD\xCD\xD8\xCD\xCD\xD8\xCD\xCD\xD8\xCD\xCD\xD8"
    "\xCD\xCD\xD8\xCD\xCD\xD8\xCD\xCD\xD8\xCD\xCD\xD8\xCD\xCD\xD8";
constexpr std::string_view separator_back =
    "\xCD\xCD\xD8\xCD\xCD\xD8\xCD\xCD\xD8\xCD\xCD\xD8\xCD\xCD\xD8\xCD\xCD\xD8\xCD\xCD\xD8\xCD"
    "\xCD\xD8\xCD\xCD\xD8\xCD\xCD\xCD\xD8\xCD\xCD\xCD\xCD\xD8\xCD\xCD\xCD\xB5";
constexpr std::string_view bottom_front =
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCF\xCD\xCD\xCF\xCD\xCD\xCF\xCD\xCD\xCF\xCD\xCD\xCF\xCD\xCD\xCF"
    "\xCD\xCD\xCF\xCD\xCD\xCF\xCD\xCD\xCF\xCD\xCD\xCF\xCD\xCD\xCF";
constexpr std::string_view bottom_back =
    "\xCD\xCD\xCF\xCD\xCD\xCF\xCD\xCD\xCF\xCD\xCD\xCF\xCD\xCD\xCF\xCD\xCD\xCF\xCD\xCD\xCF\xCD"
    "\xCD\xCF\xCD\xCD\xCF\xCD\xCD\xCD\xCF\xCD\xCD\xCD\xCD\xCF\xCD\xCD\xCD\xBE";
constexpr std::string_view blank_hole_cell = "\xB3  ";
constexpr std::string_view par_standing = "\xB3  0\xB3";

constexpr int name_width = 6;
constexpr int hole_width = 2;
constexpr int front_sum_width = 2;
constexpr int back_sum_width = 3;
constexpr int both_width = 4;
constexpr int standing_width = 3;

// The value's number text in a field of `width`: spaces in front, and only the last `width`
// characters kept, so a value too long for its field loses its first characters.
std::string in_width(double value, int width) {
  return services::last_chars(std::string(static_cast<std::size_t>(width), ' ') + services::number_to_text(value),
                              width);
}

// One row of hole values (the pars, or a player's strokes) with its sums; a value of 0 is a
// hole not yet loaded or played and shows blank.
template <typename HoleValue>
void print_hole_cells(Game& game, std::string_view first_column, HoleValue hole_value) {
  std::string row(first_column);
  float front_sum = 0;
  float back_sum = 0;
  for (int hole = 1; hole <= holes_per_game; ++hole) {
    const float value = static_cast<float>(hole_value(hole));
    if (value == 0) {
      row += blank_hole_cell;
    } else {
      row += bar;
      row += in_width(value, hole_width);
    }
    (hole <= 9 ? front_sum : back_sum) += value;
    if (hole == 9) {
      row += bar;
      row += in_width(front_sum, front_sum_width);
    }
  }
  row += bar;
  row += in_width(back_sum, back_sum_width);
  row += bar;
  row += in_width(front_sum + back_sum, both_width);
  services::print_text(game.m, row);
}

void print_par_row(Game& game) {
  print_hole_cells(game, "PAR   ", [&](int hole) { return game.state.par_table[hole]; });
  services::print_text(game.m, par_standing, true);
}

void print_player_row(Game& game, int player) {
  const std::string name =
      services::first_chars(game.state.player_names[player] + std::string(name_width, ' '), name_width);
  print_hole_cells(game, name, [&, player](int hole) { return game.state.strokes_table[player][hole]; });
  std::string standing(bar);
  standing += in_width(game.state.player_total[player], standing_width);
  standing += bar;
  services::print_text(game.m, standing, true);
}

}  // namespace

void show_score_card(Game& game) {
  enter_text_screen(game);
  services::print_text(game.m, header_front);
  services::print_text(game.m, header_back, true);
  print_par_row(game);
  const int players = game.state.player_count;
  for (int player = 1; player <= players; ++player) {
    services::print_text(game.m, separator_front);
    services::print_text(game.m, separator_back, true);
    print_player_row(game, player);
  }
  services::print_text(game.m, bottom_front);
  services::print_text(game.m, bottom_back, true);
  services::wait_keys(game.m, 1);
  enter_course_screen(game);
  services::clear_screen(game.m);
}

}  // namespace golf
