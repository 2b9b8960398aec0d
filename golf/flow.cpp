// The golf program's main sequence: title, instructions, options and players, 18 holes, the hall
// of fame and the play-again prompts.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "golf/course.h"
#include "golf/flow.h"
#include "golf/hall_of_fame.h"
#include "golf/score_card.h"
#include "golf/shot.h"
#include "golf/state.h"
#include "golf/title.h"
#include "golf/turn_line.h"
#include "services/error.h"
#include "services/graphics.h"
#include "services/keyboard.h"
#include "services/line_input.h"
#include "services/numbers.h"
#include "services/screen.h"
#include "services/session.h"

namespace golf {

namespace {

constexpr int instructions_column = 30;
constexpr std::array<std::string_view, 12> instruction_lines{
    "The LUMA MEMORIAL MINIATURE GOLF game is dedicated to an itty, bitty putt",
    "putt course in Wrenfield, NY  which was a favorite of one of this games",
    "authors.  To play you use the ',' key to move the putter left and the '.'",
    "key to move the putter right.                ",
    "Use the number keys (0-9) to hit the ball.  The larger the number, the",
    "harder the ball is hit.  The number 0 equates to a 10.  WARNING: hitting",
    "the ball too hard can make it pop out of the hole . Enter small 'q' to",
    "quit.",
    "",
    "SPECIAL NOTE: If the boss is looking use the spacebar to blank the",
    "screen, when he/she leaves press a lower case 'r' to bring the game back",
    "to where you left off.",
};

constexpr int second_course_offset = 18;

// The digits of a positive whole number, without the sign blank of its text form.
std::string digits_of(double n) { return services::chars_from(services::number_to_text(n), 2); }

std::string upper_case_letters(std::string name) {
  for (char& ch : name) {
    const auto code = static_cast<unsigned char>(ch);
    if (code >= 'a' && code <= 'z') ch = static_cast<char>(code - ('a' - 'A'));
  }
  return name;
}

const std::string& current_name() {
  return state.player_names.at(static_cast<std::size_t>(services::round_to_int(state.current_player)));
}

void enter_course() {
  services::set_screen_mode(*machine, 1, 0);
  select_course_colours();
}

void computer_pick() {
  for (int i = 1; i <= hole_files; ++i) {
    state.course_order[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
    state.pick_keys[static_cast<std::size_t>(i)] = services::random_unit(*machine);
  }
  for (std::size_t i = 1; i < hole_files; ++i) {
    for (std::size_t j = i + 1; j <= hole_files; ++j) {
      if (state.pick_keys[i] > state.pick_keys[j]) {
        std::swap(state.course_order[i], state.course_order[j]);
        std::swap(state.pick_keys[i], state.pick_keys[j]);
      }
    }
  }
}

void reset_tables() {
  for (int p = 1; p <= services::round_to_int(state.player_count); ++p) {
    state.player_total[static_cast<std::size_t>(p)] = 0;
  }
  for (auto& row : state.strokes_table) row.fill(0);
  state.par_table.fill(0);
}

// From the sprites to the last hole of one game; the title, the instructions and the seeding
// come only once per run.
void new_game() {
  load_sprites();
  services::end_line(*machine);
  ask_sound();
  ask_course();
  ask_players();
  services::clear_screen(*machine);
  services::hide_key_line(*machine);
  enter_course();
  play_course();
}

void end_of_game() {
  services::clear_screen(*machine);
  show_hall_of_fame();
  services::set_screen_mode(*machine, 0, 1);
  services::set_text_width(*machine, 80);
  services::clear_screen(*machine);
  services::end_line(*machine);
}

void run_program() {
  show_title();
  show_instructions();
  seed_from_clock();
  new_game();
  for (;;) {
    end_of_game();
    switch (ask_play_again()) {
      case PlayAgain::end_program: services::clear_screen(*machine); services::end_program();
      case PlayAgain::same_game:
        enter_course();
        play_course();
        break;
      case PlayAgain::new_game: new_game(); break;
    }
  }
}

}  // namespace

namespace {

int run_game(platform::Platform& host, const std::filesystem::path& folder, services::ProgramRunner* runner) {
  state = GolfState{};
  return services::run_program(
      host, folder,
      [](services::Machine& m) {
        machine = &m;
        run_program();
      },
      runner);
}

}  // namespace

int minigolf_main(platform::Platform& host, const std::filesystem::path& folder) {
  return run_game(host, folder, nullptr);
}

int run_minigolf(platform::Platform& host, const std::filesystem::path& folder, services::ProgramRunner& runner) {
  return run_game(host, folder, &runner);
}

void show_instructions() {
  services::clear_screen(*machine);
  services::set_screen_mode(*machine, 0, 1);
  services::clear_screen(*machine);
  services::locate(*machine, 1);
  services::tab_to(*machine, instructions_column);
  services::print_text(*machine, "INSTRUCTIONS", true);
  for (std::string_view line : instruction_lines) services::print_text(*machine, line, true);
}

void seed_from_clock() {
  const std::string time = services::clock_text(*machine);
  const double minutes = services::text_to_number(services::chars_from(time, 4, 2));
  const double seconds = services::text_to_number(services::last_chars(time, 2));
  services::seed_random(*machine, services::round_to_int(minutes * 100 + seconds));
}

void load_sprites() {
  // One cell each: 16 bits (8 pixels of 2 bits) wide and 4 rows high.
  state.ball_sprite = services::Sprite::from_words({16, 4, -1009, -193, -193, -1009});
  state.blank_sprite = services::Sprite::from_words({16, 4, 0, 0, 0, 0});
}

void ask_sound() { state.sound_on = services::input_line(*machine, "Do you want sound(Y/N)? ") == "Y"; }

void ask_course() {
  for (;;) {
    const std::string answer = services::input_line(*machine, "First or second course or computer pick(1,2,C)? ");
    if (answer == "1" || answer == "2") {
      const int offset = answer == "2" ? second_course_offset : 0;
      for (int i = 1; i <= holes_per_game; ++i) {
        state.course_order[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i + offset);
      }
      return;
    }
    if (answer == "C") {
      computer_pick();
      return;
    }
  }
}

void ask_players() {
  double n = 0;
  do {
    n = services::floor_value(services::text_to_number(services::input_line(*machine, "Number of players? ")));
  } while (n < 1 || n > max_players);
  state.player_count = static_cast<float>(n);
  services::clear_screen(*machine);
  for (int p = 1; p <= static_cast<int>(n); ++p) {
    services::print_text(*machine, "Player #" + digits_of(p));
    state.player_names[static_cast<std::size_t>(p)] = upper_case_letters(services::input_line(*machine, "? "));
  }
}

void play_course() {
  for (state.current_hole = 1; state.current_hole <= holes_per_game; state.current_hole += 1) {
    load_hole(state.course_order[static_cast<std::size_t>(state.current_hole)]);
    for (state.current_player = 1; state.current_player <= state.player_count; state.current_player += 1) {
      play_turn();
    }
    clear_course_map();
    show_score_card();
  }
}

void play_turn() {
  clear_message_area();
  services::print_text(*machine, "HOLE #");
  services::print_number(*machine, state.current_hole);
  services::print_text(*machine, "    PAR ");
  services::print_number(*machine, state.current_par);
  services::print_text(*machine, "  REFERENCE #");
  services::print_number(*machine, state.reference_number, true);
  services::end_line(*machine);
  print_turn_line(current_name());
  state.stroke_count = 1;
  state.ball_col =
      static_cast<float>(services::floor_value(static_cast<double>(services::random_unit(*machine)) * state.tee_span) +
                         state.tee_first_col);
  state.ball_row = state.tee_start_row;
  state.tee_col = state.ball_col;
  state.tee_row = state.ball_row;
  state.putter_direction = 1;
  play_stroke();
  while (state.ball_in_play != BallInPlay::holed) {
    state.stroke_count = state.stroke_count + 1;
    state.putter_direction = 1;
    play_stroke();
  }
}

PlayAgain ask_play_again() {
  for (;;) {
    const std::string answer = services::input_line(*machine, "Do You Want To Play Again? (Y/N) ");
    if (answer == "N") return PlayAgain::end_program;
    if (answer == "Y") break;
  }
  reset_tables();
  for (;;) {
    const std::string answer = services::input_line(*machine, "Same Game(Y/N)? ");
    if (answer == "Y") return PlayAgain::same_game;
    if (answer == "N") return PlayAgain::new_game;
  }
}

}  // namespace golf
