// The shot keys: turning the putter, striking with a digit's strength, keys that mean nothing,
// keys typed during the roll, the putter's cell given back, and the quit key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golf/ball.h"
#include "golf/course.h"
#include "golf/flow.h"
#include "golf/shot.h"
#include "golf/state.h"
#include "platform/keys.h"
#include "services/error.h"
#include "services/screen.h"
#include "support/golf_machine.h"

namespace {

using golf::BallInPlay;
using platform::KeyEvent;

class GolfShot : public golf_test::GolfMachine {
 protected:
  GolfShot() {
    enter_course();
    golf::load_sprites(game);
    place_ball(20, 38);
    game.state.cup_col = 2;
    game.state.cup_row = 2;
    game.state.putter_direction = 1;
  }
  void expect_ball_state(int col, int row) {
    EXPECT_EQ(game.state.ball_col, col);
    EXPECT_EQ(game.state.ball_row, row);
  }
  void place_ball(float col, float row) {
    game.state.ball_col = game.state.tee_col = col;
    game.state.ball_row = game.state.tee_row = row;
  }
  // Whether the ball lies on (col, row): in the map and as its picture.
  void expect_ball_at(int col, int row) {
    expect_ball_state(col, row);
    EXPECT_EQ(map_value(col, row), 3);
    const auto& pixels = services::frame(m).pixels;
    EXPECT_EQ(pixels[static_cast<std::size_t>((4 * row + 1) * 320 + 8 * col + 4)], 3);
    EXPECT_EQ(pixels[static_cast<std::size_t>((4 * row) * 320 + 8 * col)], 0);
  }
};

struct StrokeCase {
  std::vector<KeyEvent> keys;
  int col, row;  // where the ball comes to rest
  float direction;
  bool drawn = true;  // a ball sent back to the tee is drawn only at the next aim
};

TEST_F(GolfShot, KeysTurnThePutterAndADigitStrikesWithItsStrength) {
  const KeyEvent one = ch('1');
  std::vector<KeyEvent> sixteen_turns(16, ch('.'));
  sixteen_turns.push_back(one);
  const std::vector<StrokeCase> cases = {
      {{one}, 20, 24, 1},                     // strength 13: 14 steps straight up
      {{ch('2')}, 20, 11, 1},                 // strength 26: 27 steps
      {{ch('0')}, 20, 38, 1, false},          // strength 130 runs off the course: back on the tee
      {{ch(','), one}, 27, 24, 16},           // 1 turns back to 16: up, half a column right
      {{ch('.'), one}, 13, 24, 2},            // up, half a column left
      {{ch(','), ch(','), one}, 34, 24, 15},  // up and right
      {sixteen_turns, 20, 24, 1},
      // Keys that mean nothing at the shot prompt.
      {{ch('Q'), ch('R'), ch('r'), ch('a'), ch('-'), ch('%'), KeyEvent::character(13),
        KeyEvent::extended(platform::scan::up), KeyEvent::break_key(), one},
       20,
       24,
       1},
  };
  for (const StrokeCase& c : cases) {
    golf::clear_course_map(game);
    services::clear_screen(m);
    place_ball(20, 38);
    game.state.putter_direction = 1;
    std::vector<platform::HeadlessPlatform::ScriptEvent> events;
    platform::Counts at = host_.now();
    for (const KeyEvent& k : c.keys) {
      at += platform::counts_from_ms(5000);
      events.push_back({at, k, ""});
    }
    host_.set_script(std::move(events), at);
    golf::play_stroke(game);
    SCOPED_TRACE("keys: " + std::to_string(c.keys.size()) + ", direction " + std::to_string(c.direction));
    EXPECT_EQ(game.state.putter_direction, c.direction);
    EXPECT_EQ(game.state.ball_in_play, BallInPlay::at_rest);
    if (c.drawn) {
      expect_ball_at(c.col, c.row);
    } else {
      expect_ball_state(c.col, c.row);
    }
  }
}

TEST_F(GolfShot, KeysThatMeanNothingChangeNothingOnTheScreen) {
  std::vector<platform::Frame> waits;
  host_.set_block_sink([&](const std::string&, platform::Counts, const platform::Frame& f) { waits.push_back(f); });
  type_keys({ch('Q'), ch('R'), ch('r'), ch('x'), KeyEvent::character(13), KeyEvent::extended(platform::scan::left),
             ch('%'), ch('1')});
  golf::play_stroke(game);
  ASSERT_EQ(waits.size(), 8u);
  for (const auto& f : waits) EXPECT_EQ(f.pixels, waits.front().pixels);
}

TEST_F(GolfShot, DigitsTypedWhileTheBallRollsAreDiscarded) {
  // The "5" comes in the middle of the first roll; the second stroke waits for the next key.
  script_keys({{5000, ch('1')}, {5100, ch('5')}, {10000, ch('1')}});
  golf::play_stroke(game);
  expect_ball_at(20, 24);
  golf::play_stroke(game);
  expect_ball_at(20, 10);
}

TEST_F(GolfShot, AStrokeAfterAStuckBallIsNotLost) {
  game.state.bump_count = 5;
  type_keys({ch('1')});
  golf::play_stroke(game);
  expect_ball_at(20, 24);
}

TEST_F(GolfShot, ThePutterCellGetsBackWhatItCovered) {
  // Direction 1 puts the putter two cells below the ball, on (20, 32).
  struct Covered {
    const char* what;
    std::string wall_record;
    float cup_col;
    int value;
  };
  const std::vector<Covered> cases = {{"wall", "H,20,20,32", 2, 3}, {"cup", "H,0,0,0", 20, 1}};
  for (const Covered& c : cases) {
    for (bool turn_first : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (turn_first ? " after a turn" : " after a strike"));
      game.state = golf::GolfState{};
      golf::load_sprites(game);
      services::set_screen_mode(m, 1, 0);
      services::clear_screen(m);
      write_hole("HOLE1.DAT", {"1,2,2,2,1,20,30", c.wall_record});
      golf::load_hole(game, 1);
      game.state.cup_col = c.cup_col;
      game.state.cup_row = 32;
      place_ball(20, 30);
      game.state.putter_direction = 1;
      std::vector<std::pair<int, int>> during;  // map value and colour at each wait
      host_.set_block_sink([&](const std::string&, platform::Counts, const platform::Frame&) {
        during.emplace_back(map_value(20, 32), cell_colour(20, 32));
      });
      if (turn_first) {
        type_keys({ch('.'), ch('1')});
      } else {
        type_keys({ch('1')});
      }
      golf::play_stroke(game);
      ASSERT_FALSE(during.empty());
      EXPECT_EQ(during.front(), std::make_pair(2, 2));  // the putter stands on it
      if (turn_first) {
        EXPECT_EQ(during.back(), std::make_pair(c.value, c.value));
      }
      EXPECT_EQ(map_value(20, 32), c.value);
      EXPECT_EQ(cell_colour(20, 32), c.value);
      host_.set_block_sink(nullptr);
    }
  }
}

TEST_F(GolfShot, APutterOffTheGridIsNotShownAndTouchesNoOtherCell) {
  // Direction 5 puts the putter two columns right of a ball in column 38: column 40, which a
  // flat index would take for cell (0, 6). Direction 1 below a ball in row 38: row 40, under
  // the course in the message area.
  place_ball(38, 5);
  game.state.putter_direction = 5;
  bool checked = false;
  host_.set_block_sink([&](const std::string&, platform::Counts, const platform::Frame&) {
    EXPECT_EQ(map_value(0, 6), 0);
    EXPECT_EQ(cell_colour(0, 6), 0);
    EXPECT_EQ(cell_colour(39, 5), 0);
    checked = true;
  });
  type_keys({ch('1')});
  golf::play_stroke(game);
  EXPECT_TRUE(checked);
  EXPECT_EQ(map_value(0, 6), 0);
  expect_ball_at(24, 5);

  place_ball(20, 38);
  game.state.putter_direction = 1;
  const auto map_before = game.state.course_map;
  host_.set_block_sink([&](const std::string&, platform::Counts, const platform::Frame& f) {
    for (std::size_t i = 160 * 320; i < 200 * 320; ++i) ASSERT_EQ(f.pixels[i], 0);
  });
  type_keys({ch(','), ch('.'), ch('.')});
  EXPECT_THROW(golf::play_stroke(game), platform::Stop);  // the script runs out while aiming
  // Only the ball's cell is new: the putter never stood on the grid.
  auto expected = map_before;
  expected[38 * 40 + 20] = 3;
  EXPECT_EQ(game.state.course_map, expected);
}

TEST_F(GolfShot, LowerCaseQEndsTheProgramInEightyColumnText) {
  type_keys({ch('q')});
  EXPECT_THROW(golf::play_stroke(game), services::ProgramEnd);
  EXPECT_EQ(services::screen_mode(m), 0);
  EXPECT_EQ(services::text_width(m), 80);
  const auto& text = services::frame(m).text;
  for (std::size_t i = 0; i < text.size(); i += 2) ASSERT_EQ(text[i], ' ') << i / 2;
}

}  // namespace
