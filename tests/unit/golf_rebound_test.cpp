// Wall rebounds: flat walls, banks, corridor ends, corners with and without the lift onto the
// corner cell, hits beside the edge of the course, the strength taken, and the click.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "golf/rebound.h"
#include "golf/state.h"
#include "platform/time.h"
#include "support/golf_machine.h"

namespace {

using golf::BallInPlay;

struct Cell {
  int col, row;
};

struct ReboundCase {
  std::string name;
  std::vector<Cell> walls;
  Cell ball;
  float step_col, step_row;  // on the way in
  float new_col, new_row;    // on the way out
  Cell ends_on;              // where the ball is afterwards
  bool back_to_tee = false;
};

class GolfRebound : public golf_test::GolfMachine {
 protected:
  GolfRebound() {
    game.state.tee_col = 5;
    game.state.tee_row = 30;
  }
  void hit(const ReboundCase& c) {
    game.state.course_map.fill(0);
    for (const Cell& w : c.walls) golf::set_map(game, static_cast<float>(w.col), static_cast<float>(w.row), 3);
    game.state.ball_col = static_cast<float>(c.ball.col);
    game.state.ball_row = static_cast<float>(c.ball.row);
    game.state.step_col = c.step_col;
    game.state.step_row = c.step_row;
    game.state.shot_power = 50;
    game.state.ball_in_play = BallInPlay::rolling;
    golf::rebound_ball(game);
  }
};

// Cells from (col, row) on, `n` of them, each `dc`, `dr` from the last.
std::vector<Cell> line(int col, int row, int dc, int dr, int n) {
  std::vector<Cell> cells;
  for (int i = 0; i < n; ++i) cells.push_back({col + i * dc, row + i * dr});
  return cells;
}
std::vector<Cell> operator+(std::vector<Cell> a, const std::vector<Cell>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(GolfRebound, TheStepTurnsAsTheWallsBesideTheBallDecide) {
  const std::vector<ReboundCase> cases = {
      {"flat wall above, open both sides", line(15, 9, 1, 0, 11), {20, 10}, 0, -1, 0, 1, {20, 10}},
      // Col + row constant: a bank rising to the right sends an upward ball right.
      {"bank rising to the right", line(17, 12, 1, -1, 6), {20, 10}, 0, -1, 1, 0, {20, 10}},
      // Row - col constant: a bank rising to the left sends it left.
      {"bank rising to the left", line(17, 6, 1, 1, 6), {20, 10}, 0, -1, -1, 0, {20, 10}},
      {"end of a corridor one cell wide",
       line(19, 5, 0, 1, 8) + line(21, 5, 0, 1, 8) + line(20, 9, 0, 1, 1),
       {20, 10},
       0,
       -1,
       0,
       1,
       {20, 10}},
      {"notch with walls on both sides and open corners",
       {{20, 9}, {19, 10}, {21, 10}},
       {20, 10},
       0,
       -1,
       0,
       1,
       {20, 10}},
      {"moving right into a bank rising to the right", line(17, 14, 1, -1, 6), {20, 10}, 1, 0, 0, -1, {20, 10}},
      {"half direction into a wall on the left", line(19, 5, 0, 1, 11), {20, 10}, -1, -0.5f, 1, -0.5f, {20, 10}},
      {"half direction into a wall above", line(15, 9, 1, 0, 11), {20, 10}, -0.5f, -1, -0.5f, 1, {20, 10}},
      {"diagonal into a corner, right and below",
       line(21, 5, 0, 1, 11) + line(15, 11, 1, 0, 7),
       {20, 10},
       1,
       1,
       -1,
       -1,
       {20, 10}},
      {"half direction into a corner, left and above",
       line(19, 5, 0, 1, 11) + line(19, 9, 1, 0, 7),
       {20, 10},
       -0.5f,
       -1,
       1,
       0.5f,
       {20, 10}},
      // The cell it would leave by is closed too: it is lifted onto the cell between the walls.
      {"corner up and left with the cell down and right closed",
       line(19, 5, 0, 1, 11) + line(19, 9, 1, 0, 7) + line(21, 11, 0, 1, 1),
       {20, 10},
       -1,
       -1,
       1,
       1,
       {19, 9}},
      {"corner up and right with the cell down and left closed",
       line(21, 5, 0, 1, 11) + line(15, 9, 1, 0, 7) + line(19, 11, 0, 1, 1),
       {20, 10},
       1,
       -1,
       -1,
       1,
       {19, 11}},
      // Cells past the grid's edge read as open: only the wall above counts.
      {"slanted beside column 40", line(30, 9, 1, 0, 10), {39, 10}, 1, -1, 1, 1, {39, 10}},
      // A straight hit that examines row or column 0 or 40 goes back to the tee.
      {"column 1 moving up into a wall", line(1, 9, 1, 0, 5), {1, 10}, 0, -1, 0, -1, {5, 30}, true},
      {"row 39 moving right into a wall", line(21, 35, 0, 1, 5), {20, 39}, 1, 0, 1, 0, {5, 30}, true},
  };
  for (const ReboundCase& c : cases) {
    hit(c);
    EXPECT_EQ(game.state.step_col, c.new_col) << c.name;
    EXPECT_EQ(game.state.step_row, c.new_row) << c.name;
    EXPECT_EQ(game.state.ball_col, c.ends_on.col) << c.name;
    EXPECT_EQ(game.state.ball_row, c.ends_on.row) << c.name;
    EXPECT_EQ(game.state.ball_in_play, c.back_to_tee ? BallInPlay::at_rest : BallInPlay::rolling) << c.name;
    EXPECT_EQ(game.state.shot_power, 40) << c.name;
  }
}

TEST_F(GolfRebound, AHitTakesTenOfTheStrengthButLeavesANearlySpentBallTwo) {
  const std::vector<std::pair<float, float>> cases = {
      {50, 40}, {12, 2}, {11, 2}, {5, 2}, {4, -6}, {3, -7}, {-20, -30},
  };
  const ReboundCase flat{"", line(15, 9, 1, 0, 11), {20, 10}, 0, -1, 0, 1, {20, 10}};
  for (const auto& [before, after] : cases) {
    hit(flat);
    game.state.shot_power = before;
    game.state.step_row = -1;
    golf::rebound_ball(game);
    EXPECT_EQ(game.state.shot_power, after) << "from " << before;
  }
}

TEST_F(GolfRebound, AHitClicksOnlyWithSoundOn) {
  const ReboundCase flat{"", line(15, 9, 1, 0, 11), {20, 10}, 0, -1, 0, 1, {20, 10}};
  game.state.sound_on = 0;
  hit(flat);
  EXPECT_TRUE(host_.tones().empty());

  game.state.sound_on = 1;
  hit(flat);
  const auto& tones = host_.tones();
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[0].frequency, 700);
  EXPECT_EQ(tones[1].frequency, 300);
  // 0.2 of a clock tick is six sub-ticks, the second tone right after the first.
  EXPECT_EQ(tones[0].length, 6 * platform::counts_per_subtick);
  EXPECT_EQ(tones[1].start, tones[0].start + tones[0].length);
}

}  // namespace
