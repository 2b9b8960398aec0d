// The cup: a slow ball drops, a fast one pops out with random draws taken in a fixed order; a
// dropped ball scores the hole, sounds the holing tones and announces the result.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "golf/ball.h"
#include "golf/cup.h"
#include "golf/flow.h"
#include "golf/state.h"
#include "services/numbers.h"
#include "support/golf_machine.h"
#include "tools/replay/replay_core_screens.h"

namespace {

using golf::BallInPlay;

// The machine's generator as documented: a 24-bit state, 5 when the machine starts, and a seed
// that replaces its upper 16 bits.
class Generator {
 public:
  void seed(int n) { s_ = static_cast<std::uint32_t>(n & 0xFFFF) << 8 | (s_ & 0xFF); }
  float next() {
    s_ = (s_ * 214013u + 1744579u) & 0xFFFFFFu;
    return static_cast<float>(s_) / 16777216.0f;
  }

 private:
  std::uint32_t s_ = 5;
};

float whole_draw(float r, float n) { return std::floor(r * n); }

// What a pop-out at strength 22 gives for a seed: the three values the draws would take.
struct PopOut {
  int seed;
  float r1, r2, r3;
};

class GolfCup : public golf_test::GolfMachine {
 protected:
  GolfCup() {
    enter_course();
    golf::load_sprites(game);
  }
  // The first seed (from 1 on) whose draws please `wanted`, for the machine's generator as
  // `mirror` follows it; `mirror` is left seeded with it.
  template <class Wanted>
  static PopOut find_seed(Generator& mirror, Wanted wanted) {
    for (int seed = 1;; ++seed) {
      Generator g = mirror;
      g.seed(seed);
      PopOut p{seed, g.next(), g.next(), g.next()};
      if (wanted(p)) {
        mirror.seed(seed);
        return p;
      }
    }
  }
  // ... whose direction draw falls in [lo, hi) of the six choices.
  static PopOut find_seed(int lo, int hi, Generator& mirror) {
    return find_seed(mirror, [lo, hi](const PopOut& p) {
      const float choice = whole_draw(p.r2, 6);
      return choice >= static_cast<float>(lo) && choice < static_cast<float>(hi);
    });
  }
  // The ball struck from (col, row) towards the cup at (20, 10) with `power`, as after a strike.
  void roll_from(float col, float row, float direction, float power) {
    game.state.cup_col = 20;
    game.state.cup_row = 10;
    game.state.ball_col = game.state.tee_col = col;
    game.state.ball_row = game.state.tee_row = row;
    golf::set_map(game, col, row, 3);
    game.state.putter_direction = direction;
    golf::place_putter(game);
    game.state.shot_power = power;
    game.state.half_phase_col = 0;
    game.state.half_phase_row = 0;
    game.state.current_player = 1;
    game.state.current_hole = 1;
    game.state.stroke_count = 1;
    golf::roll_ball(game);
  }
  std::vector<std::string> rows() { return tools::screen_rows(services::frame(m)); }
};

TEST_F(GolfCup, BelowTwentyTwoTheBallDropsWithoutADraw) {
  Generator g;  // follows the machine's generator
  for (float power : {0.0f, 13.0f, 21.0f}) {
    services::seed_random(m, 3);
    g.seed(3);
    game.state.shot_power = power;
    game.state.dropped = 0;
    golf::check_cup(game);
    EXPECT_NE(game.state.dropped, 0) << power;
    EXPECT_EQ(game.state.shot_power, power);
    EXPECT_EQ(services::random_unit(m), g.next()) << "a drop draws nothing";
  }
}

TEST_F(GolfCup, APopOutDrawsTheStrengthThenTheColumnThenTheRow) {
  game.state.sound_on = 1;
  Generator mirror;
  // Direction draws 0 and 4 give a whole column step (-1, +1): five row choices follow.
  // Draws 1-3 give -1/2, 0, +1/2: the row step is then -1 or +1.
  for (auto [lo, hi] : {std::pair{0, 1}, std::pair{4, 5}, std::pair{1, 4}}) {
    const PopOut p = find_seed(lo, hi, mirror);
    services::seed_random(m, p.seed);
    for (int i = 0; i < 3; ++i) mirror.next();
    game.state.shot_power = 22;
    game.state.step_col = 9;
    game.state.step_row = 9;
    const std::size_t tones_before = host_.tones().size();
    golf::check_cup(game);
    EXPECT_EQ(game.state.dropped, 0) << "seed " << p.seed;
    EXPECT_EQ(game.state.shot_power, 22 - whole_draw(p.r1, 21)) << "seed " << p.seed;
    const float col = whole_draw(p.r2, 6) * 0.5f - 1;
    EXPECT_EQ(game.state.step_col, col) << "seed " << p.seed;
    const float row = std::fabs(col) > 0.51f ? whole_draw(p.r3, 5) * 0.5f - 1 : whole_draw(p.r3, 2) * 2 - 1;
    EXPECT_EQ(game.state.step_row, row) << "seed " << p.seed;
    EXPECT_GE(game.state.shot_power, 2);
    // The click of a pop-out.
    ASSERT_EQ(host_.tones().size(), tones_before + 2);
    EXPECT_EQ(host_.tones()[tones_before].frequency, 700);
    EXPECT_EQ(host_.tones()[tones_before + 1].frequency, 300);
  }
}

TEST_F(GolfCup, TheSixthDirectionDrawDropsTheBallAfterTwoDraws) {
  game.state.sound_on = 1;
  Generator mirror;
  const PopOut p = find_seed(5, 6, mirror);
  services::seed_random(m, p.seed);
  game.state.shot_power = 60;
  game.state.step_col = 1;
  game.state.step_row = -1;
  golf::check_cup(game);
  EXPECT_NE(game.state.dropped, 0);
  EXPECT_EQ(game.state.shot_power, 60 - whole_draw(p.r1, 59));
  EXPECT_EQ(services::random_unit(m), p.r3) << "the row was not drawn";
  EXPECT_TRUE(host_.tones().empty()) << "no click for a drop";
}

TEST_F(GolfCup, KeyTwoDropsOnlyAfterFiveCompletedSteps) {
  Generator mirror;
  // Not the lucky sixth direction draw, and a whole column step that takes the ball off the cup.
  const PopOut p = find_seed(mirror, [](const PopOut& q) {
    const float choice = whole_draw(q.r2, 6);
    return choice == 0 || choice == 4;
  });
  services::seed_random(m, p.seed);
  // Five cells below the cup: it arrives after four completed steps with 26 - 4 = 22.
  roll_from(20, 15, 1, 26);
  EXPECT_EQ(game.state.ball_in_play, BallInPlay::at_rest);
  EXPECT_NE(game.state.ball_col, 20);

  // Six cells below: 26 - 5 = 21 drops.
  game.state.course_map.fill(0);
  roll_from(20, 16, 1, 26);
  EXPECT_EQ(game.state.ball_in_play, BallInPlay::holed);
  EXPECT_EQ(game.state.ball_col, 20);
  EXPECT_EQ(game.state.ball_row, 10);
  EXPECT_EQ(map_value(20, 10), 3);
  EXPECT_EQ(rows()[21], "A HOLE IN ONE!!!");

  // Key "1" drops from anywhere it reaches.
  game.state.course_map.fill(0);
  roll_from(20, 23, 1, 13);
  EXPECT_EQ(game.state.ball_in_play, BallInPlay::holed);
}

TEST_F(GolfCup, ABallPoppedOutButLeftOnTheCupIsTestedAgainInTheSameStep) {
  Generator mirror;
  // A whole column step with no row step keeps the ball on the cup for the vertical half-move;
  // the strength it lost then drops it.
  const PopOut p = find_seed(mirror, [](const PopOut& q) {
    const float choice = whole_draw(q.r2, 6);
    return (choice == 0 || choice == 4) && whole_draw(q.r3, 5) == 2 && whole_draw(q.r1, 21) >= 1;
  });
  services::seed_random(m, p.seed);
  // Moving right: it reaches the cup in a horizontal half-move with 22 left.
  roll_from(16, 10, 13, 25);
  EXPECT_EQ(game.state.ball_in_play, BallInPlay::holed);
  EXPECT_EQ(game.state.step_row, 0);
  EXPECT_EQ(game.state.shot_power, 22 - whole_draw(p.r1, 21));
}

TEST_F(GolfCup, HolingScoresStrokesAgainstParAndAnnouncesTheCount) {
  game.state.current_player = 2;
  game.state.current_hole = 4;
  game.state.current_par = 2;
  game.state.ball_col = 10;
  game.state.ball_row = 10;
  game.state.stroke_count = 3;
  game.state.ball_in_play = BallInPlay::at_rest;
  const platform::Counts before = host_.now();
  golf::hole_ball(game);
  EXPECT_EQ(game.state.player_total[2], 1);
  EXPECT_EQ(game.state.strokes_table[2][4], 3);
  EXPECT_EQ(game.state.player_total[1], 0);
  EXPECT_EQ(game.state.ball_in_play, BallInPlay::holed);
  EXPECT_EQ(rows()[20], "THAT TOOK YOU 3 STROKES");
  EXPECT_EQ(rows()[21], "");
  EXPECT_EQ(host_.now() - before, platform::counts_from_ms(golf::hole_pause_ms));
  EXPECT_TRUE(host_.tones().empty());

  // The next hole in one: one under par, and the text one row lower.
  game.state.current_hole = 5;
  game.state.stroke_count = 1;
  golf::hole_ball(game);
  EXPECT_EQ(game.state.player_total[2], 0);
  EXPECT_EQ(game.state.strokes_table[2][5], 1);
  EXPECT_EQ(rows()[20], "");
  EXPECT_EQ(rows()[21], "A HOLE IN ONE!!!");
  EXPECT_TRUE(host_.tones().empty());
}

TEST_F(GolfCup, WithSoundTheBallFallsInFifteenTonesAndAHoleInOnePlaysTheTune) {
  game.state.sound_on = 1;
  game.state.current_player = 1;
  game.state.current_hole = 1;
  game.state.current_par = 3;
  game.state.stroke_count = 1;
  golf::hole_ball(game);
  std::vector<int> heard;
  for (const auto& t : host_.tones()) {
    if (t.frequency != 0) heard.push_back(t.frequency);
  }
  std::vector<int> expected;
  for (int f = 1000; f >= 510; f -= 35) expected.push_back(f);
  ASSERT_EQ(expected.size(), 15u);
  expected.push_back(1000);
  for (int f : {262, 262, 294, 294, 349, 294, 392, 392, 440, 349, 392}) expected.push_back(f);
  EXPECT_EQ(heard, expected);
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(host_.tones()[i].length, 6 * platform::counts_per_subtick);
}

}  // namespace
