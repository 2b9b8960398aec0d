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

// Asks the questions that set up a game, then walks the players through the chosen holes and
// offers another game. The functions hand their results on through game.state: ask_course fills
// course_order and ask_players sets player_count, and play_course reads both. Current hole and
// player are kept there too, where the scoring code finds them. Seeding comes before the course
// question, because a computer pick draws random numbers.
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

// Added to holes 1 to 18 for the second course, so its first hole is file 19 and its last file 36.
constexpr int second_course_offset = 18;

// The digits of a positive whole number, without the sign blank of its text form.
std::string digits_of(double n) { return services::chars_from(services::number_to_text(n), 2); }

// Changes ASCII a to z only, so digits, spaces and accented bytes stay as typed. For example, 'g'
// (103) becomes 'G' (71).
std::string upper_case_letters(std::string name) {
  for (char& ch : name) {
    const auto code = static_cast<unsigned char>(ch);
    if (code >= 'a' && code <= 'z') ch = static_cast<char>(code - ('a' - 'A'));
  }
  return name;
}

const std::string& current_name(Game& game) { return game.state.player_names.at(player_index(game.state)); }

// Shuffles by giving every hole file a random key and sorting the files by key. All the files take
// part, but play_course reads just the first 18 entries, so a game has no repeated hole. Slot 0
// stays unused.
void computer_pick(Game& game) {
  for (int i = 1; i <= hole_files; ++i) {
    game.state.course_order[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
    game.state.pick_keys[static_cast<std::size_t>(i)] = services::random_unit(game.m);
  }
  for (std::size_t i = 1; i < hole_files; ++i) {
    for (std::size_t j = i + 1; j <= hole_files; ++j) {
      // The hole number and its key must move together. With keys 0.7, 0.2, 0.5 for holes 1, 2, 3
      // the order becomes 2, 3, 1.
      if (game.state.pick_keys[i] > game.state.pick_keys[j]) {
        std::swap(game.state.course_order[i], game.state.course_order[j]);
        std::swap(game.state.pick_keys[i], game.state.pick_keys[j]);
      }
    }
  }
}

// Uses the player count of the game just finished, so it has to run before ask_players replaces
// it. Hole order and names are left alone, which is what lets the same game be played again.
void reset_tables(Game& game) {
  for (int p = 1; p <= game.state.player_count; ++p) {
    game.state.player_total[static_cast<std::size_t>(p)] = 0;
  }
  for (auto& row : game.state.strokes_table) row.fill(0);
  game.state.par_table.fill(0);
}

// From the sprites to the last hole of one game; the title, the instructions and the seeding
// come only once per run.
void new_game(Game& game) {
  load_sprites(game);
  services::end_line(game.m);
  ask_sound(game);
  ask_course(game);
  ask_players(game);
  services::clear_screen(game.m);
  enter_course_screen(game);
  play_course(game);
}

void end_of_game(Game& game) {
  services::clear_screen(game.m);
  show_hall_of_fame(game);
  // The hall of fame hands back the course screen, while the play-again questions are asked on the
  // text screen.
  enter_text_screen(game);
  services::clear_screen(game.m);
  services::end_line(game.m);
}

void run_program(Game& game) {
  show_title(game);
  show_instructions(game);
  seed_from_clock(game);
  new_game(game);
  for (;;) {
    end_of_game(game);
    switch (ask_play_again(game)) {
      case PlayAgain::end_program: services::clear_screen(game.m); services::end_program();
      // Keeps players, sound and hole order, so just the screen has to be set up again before
      // play.
      case PlayAgain::same_game:
        enter_course_screen(game);
        play_course(game);
        break;
      case PlayAgain::new_game: new_game(game); break;
    }
  }
}

}  // namespace

namespace {

int run_game(platform::Platform& host, const std::filesystem::path& folder, services::ProgramRunner* runner) {
  return services::run_program(
      host, folder,
      [](services::Machine& m) {
        // The game state is built inside the callback because it needs the machine, and it lasts
        // for the one run.
        Game game(m);
        play(game);
      },
      runner);
}

}  // namespace

void play(Game& game) { run_program(game); }

int minigolf_main(platform::Platform& host, const std::filesystem::path& folder) {
  return run_game(host, folder, nullptr);
}

int run_minigolf(platform::Platform& host, const std::filesystem::path& folder, services::ProgramRunner& runner) {
  return run_game(host, folder, &runner);
}

void show_instructions(Game& game) {
  services::clear_screen(game.m);
  services::set_screen_mode(game.m, 0, 1);
  services::clear_screen(game.m);
  services::locate(game.m, 1);
  services::tab_to(game.m, instructions_column);
  services::print_text(game.m, "INSTRUCTIONS", true);
  for (std::string_view line : instruction_lines) services::print_text(game.m, line, true);
}

void seed_from_clock(Game& game) {
  const std::string time = services::clock_text(game.m);
  const double minutes = services::text_to_number(services::chars_from(time, 4, 2));
  const double seconds = services::text_to_number(services::last_chars(time, 2));
  // Minutes 34 and seconds 56 give 3456. The hour is left out, so seeds run from 0 to 5959 and
  // recur each hour.
  services::seed_random(game.m, services::round_to_int(minutes * 100 + seconds));
}

void load_sprites(Game& game) {
  // One cell each: 16 bits (8 pixels of 2 bits) wide and 4 rows high.
  game.state.ball_sprite = services::Sprite::from_words({16, 4, -1009, -193, -193, -1009});
  game.state.blank_sprite = services::Sprite::from_words({16, 4, 0, 0, 0, 0});
}

// Exactly "Y" turns sound on; any other answer turns it off without asking again.
void ask_sound(Game& game) { game.state.sound_on = services::input_line(game.m, "Do you want sound(Y/N)? ") == "Y"; }

// Repeats the question until the answer is 1, 2 or a capital C.
void ask_course(Game& game) {
  for (;;) {
    const std::string answer = services::input_line(game.m, "First or second course or computer pick(1,2,C)? ");
    if (answer == "1" || answer == "2") {
      const int offset = answer == "2" ? second_course_offset : 0;
      for (int i = 1; i <= holes_per_game; ++i) {
        game.state.course_order[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i + offset);
      }
      return;
    }
    if (answer == "C") {
      computer_pick(game);
      return;
    }
  }
}

void ask_players(Game& game) {
  double n = 0;
  do {
    // Fractions are dropped before the range test: 2.7 counts as 2 players, while 0.5 becomes 0
    // and is asked again.
    n = services::floor_value(services::text_to_number(services::input_line(game.m, "Number of players? ")));
  } while (n < 1 || n > max_players);
  game.state.player_count = static_cast<int>(n);  // n is whole, from 1 to 10
  services::clear_screen(game.m);
  for (int p = 1; p <= static_cast<int>(n); ++p) {
    services::print_text(game.m, "Player #" + digits_of(p));
    game.state.player_names[static_cast<std::size_t>(p)] = upper_case_letters(services::input_line(game.m, "? "));
  }
}

void play_course(Game& game) {
  for (game.state.current_hole = 1; game.state.current_hole <= holes_per_game; game.state.current_hole += 1) {
    // current_hole is the position in the game, 1 to 18, and course_order turns it into the file
    // to load. Scores are stored under the position, not the file number.
    load_hole(game, game.state.course_order[static_cast<std::size_t>(game.state.current_hole)]);
    for (game.state.current_player = 1; game.state.current_player <= game.state.player_count;
         game.state.current_player += 1) {
      play_turn(game);
    }
    clear_course_map(game);
    show_score_card(game);
  }
}

void play_turn(Game& game) {
  clear_message_area(game);
  services::print_text(game.m, "HOLE #");
  services::print_number(game.m, game.state.current_hole);
  services::print_text(game.m, "    PAR ");
  services::print_number(game.m, game.state.current_par);
  services::print_text(game.m, "  REFERENCE #");
  services::print_number(game.m, game.state.reference_number, true);
  services::end_line(game.m);
  print_turn_line(game, current_name(game));
  // Counts the stroke about to be played, so a ball holed at once leaves 1, which finish_hole
  // treats as a hole in one.
  game.state.stroke_count = 1;
  // Picks a random whole column on the tee: a first column of 5 and a span of 3 give 5, 6 or 7.
  game.state.ball_col = static_cast<float>(
      services::floor_value(static_cast<double>(services::random_unit(game.m)) * game.state.tee_span) +
      game.state.tee_first_col);
  game.state.ball_row = game.state.tee_start_row;
  game.state.tee_col = game.state.ball_col;
  game.state.tee_row = game.state.ball_row;
  game.state.putter_direction = 1;
  // The first stroke comes before the loop's test because ball_in_play may still say holed from
  // the previous turn.
  play_stroke(game);
  while (game.state.ball_in_play != BallInPlay::holed) {
    game.state.stroke_count = game.state.stroke_count + 1;
    game.state.putter_direction = 1;
    play_stroke(game);
  }
}

PlayAgain ask_play_again(Game& game) {
  for (;;) {
    const std::string answer = services::input_line(game.m, "Do You Want To Play Again? (Y/N) ");
    if (answer == "N") return PlayAgain::end_program;
    if (answer == "Y") break;
  }
  // Done before the second question, so both kinds of new game start with cleared scores.
  reset_tables(game);
  for (;;) {
    const std::string answer = services::input_line(game.m, "Same Game(Y/N)? ");
    if (answer == "Y") return PlayAgain::same_game;
    if (answer == "N") return PlayAgain::new_game;
  }
}

}  // namespace golf
