#pragma once
// The title page's rolling ball: its lane, its four directions and one step of its roll, apart
// from the screen and the clock so that its path can be followed on its own.

namespace golf::title {

// Positions of the ball's top-left corner at which it touches a side of the lane.
inline constexpr int lane_top = 1;
inline constexpr int lane_bottom = 194;
inline constexpr int lane_left = 1;
inline constexpr int lane_right = 600;
inline constexpr int left_bar_face = 154;   // touching the right end of the left bar
inline constexpr int right_bar_face = 445;  // touching the left end of the right bar
inline constexpr int bar_top = 82;          // resting on the top side of a bar
inline constexpr int bar_bottom = 114;      // touching the under side of a bar

// A direction in screen steps; y grows downwards.
struct Direction {
  int dx = 1;
  int dy = 1;
  friend constexpr bool operator==(const Direction&, const Direction&) = default;
};

inline constexpr Direction down_right{1, 1};
inline constexpr Direction up_right{1, -1};
inline constexpr Direction down_left{-1, 1};
inline constexpr Direction up_left{-1, -1};

struct Ball {
  int x = 0;
  int y = lane_top;
  Direction direction = down_right;
  friend constexpr bool operator==(const Ball&, const Ball&) = default;
};

// One step: the first wall that the ball touches in its direction turns it and the ball stays
// put for this step; otherwise it moves one pixel each way. The top and bottom sides are tested
// before the ends, so a ball in a corner turns vertically first and horizontally a step later.
constexpr Ball step(Ball ball) {
  const int x = ball.x;
  const int y = ball.y;
  const bool beside_bars = bar_top <= y && y <= bar_bottom;
  const bool over_left_bar = x <= left_bar_face;
  const bool over_right_bar = x >= right_bar_face;
  const bool going_down = ball.direction.dy > 0;
  const bool going_right = ball.direction.dx > 0;

  // The horizontal sides that face the ball's vertical sense: the bottom edge and the bars' top
  // sides when going down, the top edge and the bars' under sides when going up.
  const bool meets_side =
      going_down ? (y == lane_bottom || (over_left_bar && y == bar_top) || (over_right_bar && y == bar_top))
                 : (y == lane_top || (over_right_bar && y == bar_bottom) || (over_left_bar && y == bar_bottom));
  if (meets_side) {
    ball.direction.dy = -ball.direction.dy;
    return ball;
  }
  // The vertical ends that face the ball's horizontal sense.
  const bool meets_end = going_right ? ((beside_bars && x == right_bar_face) || x == lane_right)
                                     : ((beside_bars && x == left_bar_face) || x == lane_left);
  if (meets_end) {
    ball.direction.dx = -ball.direction.dx;
    return ball;
  }
  ball.x += ball.direction.dx;
  ball.y += ball.direction.dy;
  return ball;
}

}  // namespace golf::title
