// The golf program's own steps: the prompts and their answer rules, the seeding, the sprites,
// one player's turn and the play-again prompts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "golf/course.h"
#include "golf/flow.h"
#include "golf/state.h"
#include "platform/keys.h"
#include "services/keyboard.h"
#include "services/numbers.h"
#include "services/screen.h"
#include "support/golf_machine.h"

namespace {

using golf::BallInPlay;
using platform::KeyEvent;

// Fixture for the steps that run on one scripted machine. A test queues its answers with
// type_lines, calls the golf step, then uses expect_all_keys_taken to see that the step read as
// many lines as were typed; text_row reads back what the prompts left on the screen.
class GolfFlow : public golf_test::GolfMachine {
 protected:
  // Lines typed a key every 10 ms (the type-ahead buffer holds only 15), each ended with Enter.
  void type_lines(const std::vector<std::string>& lines) {
    std::vector<platform::HeadlessPlatform::ScriptEvent> events;
    // Times start from the machine's present clock, so a test can call this again after an earlier
    // step has used up time. For "Y" the letter comes 10 ms from now and Enter at 20 ms.
    platform::Counts at = host_.now();
    auto add = [&](std::uint8_t code) {
      at += platform::counts_from_ms(10);
      events.push_back({at, KeyEvent::character(code), ""});
    };
    for (const std::string& line : lines) {
      for (char c : line) add(static_cast<std::uint8_t>(c));
      add(13);
    }
    host_.set_script(std::move(events), at);
  }
  // Rows count from 1, as on the screen. A cell takes two bytes with the character first, so row 2
  // starts at byte 160. Trailing spaces are cut, which is why an empty answer reads as the bare
  // prompt.
  std::string text_row(int row) {
    const auto& f = services::frame(m);
    std::string s;
    for (int c = 0; c < f.text_width; ++c) {
      s += static_cast<char>(f.text[static_cast<std::size_t>(((row - 1) * 80 + c) * 2)]);
    }
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the result is an empty
    // string.
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  // Every typed key was taken: no answer was accepted too early.
  void expect_all_keys_taken() {
    host_.set_script({}, host_.now() + platform::counts_from_ms(1000));
    EXPECT_EQ(services::poll_key(m), "");
  }
};

TEST_F(GolfFlow, OnlyCapitalYTurnsTheSoundOn) {
  const std::vector<std::pair<std::string, bool>> cases = {{"Y", true}, {"y", false},  {"YES", false},
                                                           {"", false}, {" Y", false}, {"N", false}};
  for (const auto& [answer, sound] : cases) {
    // Start from the opposite value, so that a step which left the flag alone would fail.
    game.state.sound_on = !sound;
    type_lines({answer});
    golf::ask_sound(game);
    EXPECT_EQ(game.state.sound_on, sound) << '"' << answer << '"';
    // A key left over here would become part of the next case's answer.
    expect_all_keys_taken();
  }
  // The screen is not cleared between cases, so the first answer is still on row 1 and the second
  // on row 2.
  EXPECT_EQ(text_row(1), "Do you want sound(Y/N)? Y");
  EXPECT_EQ(text_row(2), "Do you want sound(Y/N)? y");
}

TEST_F(GolfFlow, CourseAnswersOtherThan12CAreAskedAgain) {
  // Five refused answers and then a good one put six prompts on the screen; the empty answer is
  // the fifth.
  type_lines({"c", " 1", "1 ", "3", "", "2"});
  golf::ask_course(game);
  expect_all_keys_taken();
  const std::string prompt = "First or second course or computer pick(1,2,C)?";
  EXPECT_EQ(text_row(1), prompt + " c");
  EXPECT_EQ(text_row(5), prompt);
  EXPECT_EQ(text_row(6), prompt + " 2");
  // Entries count from 1. The second course is files 19 to 36, so entry 1 holds 19 and entry 18
  // holds 36.
  for (int i = 1; i <= 18; ++i) EXPECT_EQ(game.state.course_order[static_cast<std::size_t>(i)], i + 18);

  type_lines({"1"});
  golf::ask_course(game);
  for (int i = 1; i <= 18; ++i) EXPECT_EQ(game.state.course_order[static_cast<std::size_t>(i)], i);
}

TEST(GolfPick, TheComputerPickOrdersTheFilesByKeysDrawnInFileOrder) {
  // Declared outside the block because the machine that fills it is gone before the second one
  // starts. Entry 0 is not compared; files and holes count from 1.
  std::array<std::int16_t, 37> order{};
  {
    platform::HeadlessPlatform host;
    services::Session session(host);
    auto& m = session.machine();
    golf::Game game(m);
    host.queue_keys({KeyEvent::character('C'), KeyEvent::character(13)});
    golf::ask_course(game);
    order = game.state.course_order;
  }
  // The same generator, fresh: the key of file i is its i-th draw.
  platform::HeadlessPlatform host;
  services::Session session(host);
  auto& m = session.machine();
  golf::Game game(m);
  std::vector<std::pair<float, int>> keys;
  for (int i = 1; i <= 36; ++i) keys.emplace_back(services::random_unit(m), i);
  // Pairs sort by key and then by file number. If the seventh draw is the smallest, file 7 must
  // come first in the order.
  std::sort(keys.begin(), keys.end());
  std::set<int> first18;
  for (std::size_t k = 1; k <= 36; ++k) {
    EXPECT_EQ(order[k], keys[k - 1].second) << k;
    if (k <= 18) first18.insert(order[k]);
  }
  EXPECT_EQ(first18.size(), 18u);
}

TEST_F(GolfFlow, PlayerCountsOutsideOneToTenAreAskedAgainAndNamesAreUpperCased) {
  // Five counts are refused, then 3.7 counts as 3 and the last three lines are names, one of them
  // empty. In the third name the byte 0x82 must stay as it is while the z after it is raised.
  type_lines({"0", "11", "-1", "", "ten", "3.7", "ann-marie 2", "", "Bob \x82z"});
  golf::ask_players(game);
  expect_all_keys_taken();
  EXPECT_EQ(game.state.player_count, 3);
  EXPECT_EQ(game.state.player_names[1], "ANN-MARIE 2");
  EXPECT_EQ(game.state.player_names[2], "");
  EXPECT_EQ(game.state.player_names[3], "BOB \x82Z");
  // The name prompts start again at row 1, above where the six count prompts would have ended, and
  // the echo keeps the letters as typed.
  EXPECT_EQ(text_row(1), "Player #1? ann-marie 2");
  EXPECT_EQ(text_row(2), "Player #2?");
  EXPECT_EQ(text_row(3), "Player #3? Bob \x82z");

  // Both ends of the range, and a fraction that is dropped, not rounded: 2.9 read as 3 would ask
  // for a name that is not typed.
  for (const auto& [answer, count] : std::vector<std::pair<std::string, int>>{{"1", 1}, {"2.9", 2}, {"10", 10}}) {
    std::vector<std::string> lines{answer};
    for (int p = 1; p <= count; ++p) lines.push_back("p" + std::to_string(p));
    type_lines(lines);
    golf::ask_players(game);
    expect_all_keys_taken();
    EXPECT_EQ(game.state.player_count, count);
    EXPECT_EQ(game.state.player_names[static_cast<std::size_t>(count)], "P" + std::to_string(count));
  }
  EXPECT_EQ(text_row(10), "Player #10? p10");
}

TEST(GolfSeed, TheSeedIsMinutesAndSecondsOfTheRoundedClock) {
  struct Case {
    platform::TimeOfDay time;
    int seed;
  };
  // 34 minutes and 56 seconds give 34 * 100 + 56 = 3456. In the second case the last field rounds
  // 59 seconds up and carries into the minute, giving 3500.
  for (const Case& c : {Case{{12, 34, 56, 0}, 3456}, Case{{12, 34, 59, 50}, 3500}, Case{{9, 0, 7, 0}, 7}}) {
    float from_clock = 0;
    {
      platform::HeadlessPlatform host(c.time);
      services::Session session(host);
      auto& m = session.machine();
      golf::Game game(m);
      golf::seed_from_clock(game);
      from_clock = services::random_unit(m);
    }
    platform::HeadlessPlatform host;
    services::Session session(host);
    auto& m = session.machine();
    golf::Game game(m);
    services::seed_random(m, c.seed);
    // The seeds are compared through the first number drawn after each, on two fresh machines.
    EXPECT_EQ(from_clock, services::random_unit(m)) << c.seed;
  }
}

TEST_F(GolfFlow, SpritesAreTheBallAndAnEmptyCell) {
  golf::load_sprites(game);
  const std::vector<std::uint8_t> ball{16, 0, 4, 0, 0x0F, 0xFC, 0x3F, 0xFF, 0x3F, 0xFF, 0x0F, 0xFC};
  const std::vector<std::uint8_t> blank{16, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const auto b = game.state.ball_sprite.bytes();
  const auto e = game.state.blank_sprite.bytes();
  // Comparing whole vectors checks the length as well as the bytes.
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.end()), ball);
  EXPECT_EQ(std::vector<std::uint8_t>(e.begin(), e.end()), blank);
}

TEST_F(GolfFlow, ATurnShowsTheStatusLinesAndEveryStrokeStartsPointingUp) {
  enter_course();
  golf::load_sprites(game);
  // Tee (20, 30) with a span of one; the cup 14 rows above the spot the first stroke reaches.
  write_hole("HOLE9.DAT", {"12,3,6,16,1,20,30"});
  // The hole played is 4 though the file is 9, so the score must land in column 4 and the status
  // line must say hole 4.
  game.state.current_hole = 4;
  golf::load_hole(game, 9);
  game.state.player_count = 1;
  game.state.current_player = 1;
  game.state.player_names[1] = "ANN";
  std::vector<platform::Frame> waits;
  // Frames are copied as the program waits, since the screen changes before the checks run.
  host_.set_block_sink([&](const std::string&, platform::Counts, const platform::Frame& f) { waits.push_back(f); });
  // Four turns to direction 5: the first stroke rolls left to (6, 30); the second starts
  // pointing up again and rolls into the cup.
  type_keys({ch('.'), ch('.'), ch('.'), ch('.'), ch('1'), ch('1')});
  golf::play_turn(game);
  // One wait for each of the six keys. This must hold before waits[5], the picture ahead of the
  // second stroke, is read below.
  ASSERT_EQ(waits.size(), 6u);
  EXPECT_EQ(game.state.tee_col, 20);
  EXPECT_EQ(game.state.tee_row, 30);
  EXPECT_EQ(game.state.stroke_count, 2);
  EXPECT_EQ(game.state.ball_in_play, BallInPlay::holed);
  EXPECT_EQ(game.state.strokes_table[1][4], 2);

  auto colour_at = [](const platform::Frame& f, int col, int row) {
    // A cell is 8 pixels wide and 4 high, and the sample is one pixel in from its corner: cell
    // (20, 32) is read at x 161, y 129.
    return f.pixels[static_cast<std::size_t>((4 * row + 1) * 320 + 8 * col + 1)];
  };
  EXPECT_EQ(colour_at(waits[0], 20, 32), 2);  // first aim: putter below the ball
  EXPECT_EQ(colour_at(waits[5], 6, 32), 2);   // second aim: below again
  EXPECT_EQ(colour_at(waits[5], 6, 16), 1);   // the cup

  // Draw the expected status lines on the live screen and compare pixel rows 160 to 199, which are
  // text rows 21 to 25.
  golf::clear_message_area(game);
  services::print_text(m, "HOLE # 4     PAR  3   REFERENCE # 12 ", true);
  services::end_line(m);
  services::print_text(m, "ANN'S TURN", true);
  const auto& expected = services::frame(m).pixels;
  EXPECT_TRUE(std::equal(waits[0].pixels.begin() + 160 * 320, waits[0].pixels.begin() + 200 * 320,
                         expected.begin() + 160 * 320));
}

TEST_F(GolfFlow, PlayAgainAndSameGameTakeOnlyCapitalYAndN) {
  struct Case {
    std::vector<std::string> answers;
    golf::PlayAgain outcome;
  };
  // In the first case y and the empty line are refused, Y goes on to the second question, n is
  // refused there and Y keeps the same game. An N to the first question ends the program without
  // the second.
  const std::vector<Case> cases = {
      {{"y", "", "Y", "n", "Y"}, golf::PlayAgain::same_game},
      {{"Y", "maybe", "N"}, golf::PlayAgain::new_game},
      {{"yes", "N"}, golf::PlayAgain::end_program},
  };
  for (const Case& c : cases) {
    game.state.player_count = 2;
    game.state.player_total = {};
    game.state.player_total[1] = 4;
    game.state.player_total[2] = -1;
    // The last player and last hole, though two are playing: the reset must clear the table beyond
    // the players in the game.
    game.state.strokes_table[10][18] = 7;
    game.state.par_table[18] = 3;
    type_lines(c.answers);
    EXPECT_EQ(golf::ask_play_again(game), c.outcome) << c.answers.front();
    expect_all_keys_taken();
    const bool reset = c.outcome != golf::PlayAgain::end_program;
    EXPECT_EQ(game.state.player_total[1], reset ? 0 : 4);
    EXPECT_EQ(game.state.player_total[2], reset ? 0 : -1);
    EXPECT_EQ(game.state.strokes_table[10][18], reset ? 0 : 7);
    EXPECT_EQ(game.state.par_table[18], reset ? 0 : 3);
  }
  // Both rows date from the first case: its three answers to the first question fill rows 1 to 3,
  // and the second question starts on row 4.
  EXPECT_EQ(text_row(1), "Do You Want To Play Again? (Y/N) y");
  EXPECT_EQ(text_row(4), "Same Game(Y/N)? n");
}

}  // namespace
