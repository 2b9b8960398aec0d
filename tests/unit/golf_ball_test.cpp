// The rolling ball: the putter's sixteen directions, the length of a roll, the half directions'
// alternation, the tee return at the edge of the course, the stuck ball, and a ball that a
// corner bounce has left outside the grid.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "golf/ball.h"
#include "golf/flow.h"
#include "golf/state.h"
#include "services/graphics.h"
#include "services/screen.h"
#include "support/golf_machine.h"

namespace {

using golf::BallInPlay;

class GolfBall : public golf_test::GolfMachine {
 protected:
  GolfBall() {
    enter_course();
    golf::load_sprites(game);
    game.state.cup_col = 2;
    game.state.cup_row = 2;
  }

  // The ball shown on (col, row) as a stroke finds it, with its tee far away.
  void set_ball(float col, float row) {
    game.state.ball_col = col;
    game.state.ball_row = row;
    game.state.tee_col = 5;
    game.state.tee_row = 30;
    golf::place_ball(game, col, row);
  }
  void set_wall(int col, int row) { golf::set_map(game, static_cast<float>(col), static_cast<float>(row), 3); }

  // Strikes from where the ball lies as the shot keys do and returns the number of completed
  // steps, counted by the pause that follows each of them.
  int strike(float direction, float key) {
    return steps_of([&] { golf::strike(game, {game.state.ball_col, game.state.ball_row, direction, key}); });
  }
  // Rolls the aimed ball with `power` and the half-step phases cleared, whatever else the
  // motion state holds.
  int roll(float power) {
    game.state.shot_power = power;
    game.state.half_phase_col = 0;
    game.state.half_phase_row = 0;
    return steps_of([&] { golf::roll_ball(game); });
  }
  template <typename Motion>
  int steps_of(Motion motion) {
    const platform::Counts before = host_.now();
    motion();
    const platform::Counts rolled = host_.now() - before;
    return static_cast<int>(rolled / pause_length());
  }
  platform::Counts pause_length() {
    const platform::Counts before = host_.now();
    golf::step_pause(game);
    return host_.now() - before;
  }
  bool ball_pictured(int col, int row) {
    const auto& pixels = services::frame(m).pixels;
    // The ball's middle rows are colour 3 from its second to its eighth pixel.
    return pixels[static_cast<std::size_t>((4 * row + 1) * golf_test::course_width + 8 * col + 4)] == 3;
  }
  void expect_at(int col, int row) {
    EXPECT_EQ(game.state.ball_col, col);
    EXPECT_EQ(game.state.ball_row, row);
  }
};

TEST_F(GolfBall, EachDirectionPutsThePutterOppositeTheWayTheBallWillGo) {
  struct Case {
    int direction, putter_col, putter_row;
    float step_col, step_row;
  };
  const std::vector<Case> cases = {
      {1, 0, 2, 0, -1},  {2, 1, 2, -0.5f, -1},  {3, 2, 2, -1, -1},  {4, 2, 1, -1, -0.5f},
      {5, 2, 0, -1, 0},  {6, 2, -1, -1, 0.5f},  {7, 2, -2, -1, 1},  {8, 1, -2, -0.5f, 1},
      {9, 0, -2, 0, 1},  {10, -1, -2, 0.5f, 1}, {11, -2, -2, 1, 1}, {12, -2, -1, 1, 0.5f},
      {13, -2, 0, 1, 0}, {14, -2, 1, 1, -0.5f}, {15, -2, 2, 1, -1}, {16, -1, 2, 0.5f, -1},
  };
  for (const Case& c : cases) {
    // The step left by the direction before must not show through.
    game.state.step_col = 7;
    game.state.step_row = 7;
    game.state.ball_col = 20;
    game.state.ball_row = 10;
    game.state.putter_direction = static_cast<float>(c.direction);
    golf::place_putter(game);
    EXPECT_EQ(game.state.putter_col, 20 + c.putter_col) << "direction " << c.direction;
    EXPECT_EQ(game.state.putter_row, 10 + c.putter_row) << "direction " << c.direction;
    EXPECT_EQ(game.state.step_col, c.step_col) << "direction " << c.direction;
    EXPECT_EQ(game.state.step_row, c.step_row) << "direction " << c.direction;
  }
  for (std::int16_t v : game.state.course_map) ASSERT_EQ(v, 0);  // aiming touches no cell
}

TEST_F(GolfBall, AShotOfStrengthThirteenTimesTheKeyMakesThatManyStepsAndOne) {
  set_ball(20, 38);
  EXPECT_EQ(strike(1, 1), 14);
  expect_at(20, 24);
  EXPECT_EQ(game.state.ball_in_play, BallInPlay::at_rest);
  EXPECT_EQ(map_value(20, 24), 3);
  EXPECT_TRUE(ball_pictured(20, 24));
  EXPECT_EQ(map_value(20, 38), 0);
  EXPECT_FALSE(ball_pictured(20, 38));

  // A ball that does not move spends its strength one step at a time all the same.
  game.state.course_map.fill(0);
  set_ball(20, 20);
  game.state.step_col = 0;
  game.state.step_row = 0;
  EXPECT_EQ(roll(130), 131);
  expect_at(20, 20);
}

TEST_F(GolfBall, WallHitsSpendNoStepButTenOfStrength) {
  // Key "0" straight up a column closed at rows 1 and 39: 36 steps up, a hit, 36 down, a hit,
  // 36 up with 2 left, a hit that leaves -8, and one last step.
  for (int c = 1; c <= 39; ++c) {
    set_wall(c, 1);
    set_wall(c, 39);
  }
  set_ball(20, 38);
  EXPECT_EQ(strike(1, 10), 36 + 36 + 36 + 1);
  expect_at(20, 3);
  EXPECT_EQ(game.state.shot_power, -9);
}

TEST_F(GolfBall, AHalfComponentMovesOnEverySecondStepBegun) {
  struct Case {
    int direction;
    int steps;
    int col, row;
  };
  const std::vector<Case> cases = {
      // Direction 2 (-1/2, -1): a row every step, a column on the second, fourth, ...
      {2, 1, 20, 29},
      {2, 2, 19, 28},
      {2, 3, 19, 27},
      {2, 4, 18, 26},
      {2, 5, 18, 25},
      // Direction 12 (+1, +1/2): a column every step, a row on every second one.
      {12, 1, 21, 30},
      {12, 2, 22, 31},
      {12, 3, 23, 31},
      {12, 4, 24, 32},
  };
  for (const Case& c : cases) {
    game.state.course_map.fill(0);
    set_ball(20, 30);
    // Strength n - 1 makes exactly n completed steps.
    game.state.putter_direction = static_cast<float>(c.direction);
    golf::place_putter(game);
    EXPECT_EQ(roll(static_cast<float>(c.steps - 1)), c.steps) << "direction " << c.direction;
    expect_at(c.col, c.row);
  }

  // A step that ends in a wall counts for the phase: direction 2 under a wall bounces down on
  // its first step and moves a column on its second.
  game.state.course_map.fill(0);
  set_ball(20, 30);
  set_wall(20, 29);
  game.state.putter_direction = 2;
  golf::place_putter(game);
  EXPECT_EQ(roll(4), 1);  // the hit leaves -6, the completed step -7
  expect_at(19, 31);
}

TEST_F(GolfBall, ABallThatWouldLeaveTheCourseGoesBackToItsTeeUnseen) {
  // Direction 13 from column 37: 38, 39, and the next step would reach column 40.
  set_ball(37, 20);
  EXPECT_EQ(strike(13, 1), 2);
  expect_at(5, 30);
  EXPECT_EQ(game.state.ball_in_play, BallInPlay::at_rest);
  EXPECT_EQ(map_value(39, 20), 0);
  EXPECT_FALSE(ball_pictured(39, 20));
  EXPECT_EQ(map_value(5, 30), 0);
  EXPECT_FALSE(ball_pictured(5, 30));

  // Straight up from row 3: rows 2 and 1, then row 0 is off the course.
  game.state.course_map.fill(0);
  set_ball(12, 3);
  EXPECT_EQ(strike(1, 1), 2);
  expect_at(5, 30);
}

TEST_F(GolfBall, ABallBoxedInEndsTheStrokeAtTheFifthStepBegunWithoutACompletedOne) {
  set_wall(19, 20);
  set_wall(21, 20);
  set_wall(20, 19);
  set_wall(20, 21);
  set_ball(20, 20);
  // Four hits (13 -> 3 -> -7 -> -17 -> -27), then the fifth step begun ends the stroke.
  EXPECT_EQ(strike(1, 1), 0);
  expect_at(20, 20);
  EXPECT_EQ(game.state.ball_in_play, BallInPlay::at_rest);
  EXPECT_EQ(game.state.bump_count, 5);
  EXPECT_EQ(game.state.shot_power, -27);
  EXPECT_EQ(map_value(20, 20), 0);  // left undrawn until the next stroke shows it
  EXPECT_FALSE(ball_pictured(20, 20));

  // A count carried into a stroke is kept: four earlier hits end it at its first step.
  game.state.course_map.fill(0);
  set_ball(20, 30);
  game.state.bump_count = 4;
  game.state.putter_direction = 1;
  golf::place_putter(game);
  EXPECT_EQ(roll(13), 0);
  expect_at(20, 30);

  // A stroke starts its own count: the same carried count does not cost it its first step.
  game.state.course_map.fill(0);
  set_ball(20, 30);
  game.state.bump_count = 4;
  EXPECT_EQ(strike(1, 1), 14);
  expect_at(20, 16);
}

TEST_F(GolfBall, ABallOutsideTheGridIsLiftedWithoutTouchingAnotherCell) {
  // Column 40 of row 20 would be cell (0, 21) of the flat map, and pixel column 320 lies past
  // the screen's edge.
  set_wall(0, 21);
  game.state.ball_col = 40;
  game.state.ball_row = 20;
  game.state.tee_col = 5;
  game.state.tee_row = 30;
  game.state.step_col = -1;
  game.state.step_row = 0;
  EXPECT_EQ(roll(0), 1);  // back into column 39 and on
  expect_at(39, 20);
  EXPECT_EQ(map_value(0, 21), 3);

  game.state.ball_col = 40;
  game.state.step_col = 1;
  game.state.step_row = 1;
  EXPECT_EQ(roll(13), 0);
  expect_at(5, 30);
  EXPECT_EQ(map_value(0, 21), 3);

  // Row 40 lies under the course, over the message area, where nothing may be blanked.
  services::fill_box(m, 160, 160, 167, 163, 2);
  game.state.ball_col = 20;
  game.state.ball_row = 40;
  game.state.step_col = 0;
  game.state.step_row = -1;
  EXPECT_EQ(roll(13), 0);
  expect_at(5, 30);
  EXPECT_EQ(services::frame(m).pixels[160 * golf_test::course_width + 160], 2);
}

}  // namespace
