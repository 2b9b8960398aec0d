// The cup: a slow ball drops, a fast one usually pops out; a dropped ball completes the hole,
// which is scored, sounded and announced below the course.
#include <cmath>
#include <cstddef>

#include "golf/ball.h"
#include "golf/course.h"
#include "golf/cup.h"
#include "golf/rebound.h"
#include "golf/state.h"
#include "services/music.h"
#include "services/numbers.h"
#include "services/screen.h"
#include "services/sound.h"

namespace golf {

namespace {

constexpr float drop_threshold = 22;
constexpr int holing_top_hz = 1000;
constexpr int holing_bottom_hz = 510;
constexpr int holing_step_hz = 35;
constexpr double holing_ticks = 0.2;
constexpr const char* hole_in_one_tune = "O2 L8 CCDDFD L4 GGAFG";

// A random whole number 0 .. n-1, drawn as the game always drew it, in single precision.
float random_whole(Game& game, float n) {
  const float product = services::random_unit(game.m) * n;
  return static_cast<float>(services::floor_value(product));
}

}  // namespace

void check_cup(Game& game) {
  GolfState& s = game.state;
  if (s.shot_power < drop_threshold) {
    s.dropped = true;
    return;
  }
  s.shot_power -= random_whole(game, s.shot_power - 1);
  // Six outcomes half a cell apart from -1 to +1.5; the last one is a lucky drop after all.
  s.step_col = random_whole(game, 6) * 0.5f - 1;
  if (s.step_col > 1) {
    s.dropped = true;
    return;
  }
  play_click(game);
  if (std::fabs(s.step_col) > 0.51f) {
    s.step_row = random_whole(game, 5) * 0.5f - 1;
  } else {
    s.step_row = random_whole(game, 2) * 2 - 1;
  }
  s.dropped = false;
}

void hole_ball(Game& game) {
  GolfState& s = game.state;
  float& total = s.player_total.at(player_index(s));
  total = total - s.current_par + static_cast<float>(s.stroke_count);
  s.ball_in_play = BallInPlay::holed;
  finish_hole(game);
}

void finish_hole(Game& game) {
  GolfState& s = game.state;
  put_cell_sprite(game, s.ball_col, s.ball_row, s.ball_sprite);
  if (s.sound_on) {
    for (int hz = holing_top_hz; hz >= holing_bottom_hz; hz -= holing_step_hz) {
      services::play_tone(game.m, hz, holing_ticks);
    }
  }
  if (s.sound_on) services::play_tone(game.m, holing_top_hz, holing_ticks);
  clear_message_area(game);
  s.strokes_table.at(player_index(s)).at(static_cast<std::size_t>(s.current_hole)) =
      static_cast<std::int16_t>(s.stroke_count);
  if (s.stroke_count == 1) {
    services::end_line(game.m);
    services::print_text(game.m, "A HOLE IN ONE!!!", true);
    hole_pause(game);
    if (s.sound_on) {
      services::play_music(game.m, hole_in_one_tune);
      hole_pause(game);
    }
    return;
  }
  services::print_text(game.m, "THAT TOOK YOU");
  services::print_number(game.m, s.stroke_count);
  services::print_text(game.m, "STROKES", true);
  services::end_line(game.m);
  services::end_line(game.m);
  hole_pause(game);
}

void hole_pause(Game& game) { services::pause_ms(game.m, hole_pause_ms); }

}  // namespace golf
