// The title page in the 640x200 mode: the title texts inside a drawn miniature golf lane with a
// flag, and a ball that rolls and rebounds in the lane until a key is pressed.
#include <array>
#include <cstdint>
#include <string_view>

#include "golf/state.h"
#include "golf/title.h"
#include "golf/title_ball.h"
#include "services/graphics.h"
#include "services/keyboard.h"
#include "services/numbers.h"
#include "services/screen.h"

namespace golf {
namespace {

// How long each step shows the drawn ball. The machine ran the roll as fast as it could; a
// picture is shown only while the program waits, so every step waits with the ball drawn.
constexpr int step_show_ms = 3;

struct TitleLine {
  int row;
  int column;
  std::string_view text;
};

constexpr std::array<TitleLine, 5> title_lines{{
    {4, 27, "L U M A   M E M O R I A L"},
    {6, 29, "18 HOLE MINIATURE GOLF"},
    {8, 39, "3.0"},
    {20, 24, "AN ADVENTURE IN MINIATURE GOLFING"},
    {23, 28, "PRESS ANY KEY TO BEGIN..."},
}};

struct Segment {
  int x1, y1, x2, y2;
};

// The lane: its outline with a gap in each end, and the two bars that reach in from the ends.
constexpr std::array<Segment, 12> lane_lines{{
    {0, 0, 613, 0},
    {0, 198, 613, 198},
    {0, 0, 0, 85},
    {0, 113, 0, 198},
    {613, 0, 613, 85},
    {613, 113, 613, 198},
    {153, 85, 153, 113},
    {460, 85, 460, 113},
    {0, 85, 153, 85},
    {0, 113, 153, 113},
    {460, 85, 613, 85},
    {460, 113, 613, 113},
}};

// The ball is 16 bits wide and 4 rows high; in this mode it is an oval of 16 x 4 pixels.
services::Sprite title_ball_sprite() {
  return services::Sprite::from_words({16, 4, static_cast<std::int16_t>(0xFC0F), static_cast<std::int16_t>(0xFF3F),
                                       static_cast<std::int16_t>(0xFF3F), static_cast<std::int16_t>(0xFC0F)});
}

void print_title_texts(Game& game) {
  for (const TitleLine& line : title_lines) {
    services::locate(game.m, line.row);
    services::tab_to(game.m, line.column);
    services::print_text(game.m, line.text, true);
  }
}

void draw_lane_and_flag(Game& game) {
  for (const Segment& s : lane_lines) {
    services::draw_line(game.m, s.x1, s.y1, s.x2, s.y2);
  }
  services::put_block(game.m, 300, 108, game.state.ball_sprite);
  services::draw_line(game.m, 300, 108, 300, 85);
  services::fill_box(game.m, 300, 85, 330, 90);
}

void roll_until_key(Game& game) {
  services::seed_random(game.m, 0);
  title::Ball ball;
  ball.x = 4 * static_cast<int>(services::floor_value(100.0 * services::random_unit(game.m)));
  ball.y = title::lane_top;
  ball.direction = title::down_right;
  // The key is polled while the ball is drawn: an empty poll yields, and the picture handed over
  // then shows the ball. The ball is erased before any other wait, so no picture without it is
  // shown while it rolls, and none with it after the key.
  for (;;) {
    services::put_block(game.m, ball.x, ball.y, game.state.ball_sprite);
    const bool key_pressed = !services::poll_key(game.m).empty();
    if (!key_pressed) {
      services::pause_ms(game.m, step_show_ms);
    }
    services::put_block(game.m, ball.x, ball.y, game.state.ball_sprite);
    if (key_pressed) {
      return;
    }
    ball = title::step(ball);
  }
}

}  // namespace

void show_title(Game& game) {
  services::set_screen_mode(game.m, 2, 0);
  game.state.ball_sprite = title_ball_sprite();
  services::clear_screen(game.m);
  game.state.draw_colour = 3;
  print_title_texts(game);
  draw_lane_and_flag(game);
  roll_until_key(game);
}

}  // namespace golf
