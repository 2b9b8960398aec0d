// The ride: lanes, throttle, ramp, flight over the buses, crashes and the win.
//
// The game keeps no time of its own: every draw and every erase of the bike is followed by half
// a tick of engine note and a tick of silence, and each tone waits for the one before it, so the
// speaker sets the pace of the whole ride.
#include "busjump/ride.h"

#include <string>

#include "busjump/game.h"
#include "busjump/state.h"
#include "services/error.h"
#include "services/graphics.h"
#include "services/keyboard.h"
#include "services/numbers.h"
#include "services/screen.h"
#include "services/sound.h"

namespace busjump {
namespace {

constexpr int lane_spacing = 80;
constexpr int bottom_lane_y = bus_row_y;
constexpr int past_bottom_lane_y = 195;
constexpr int lane_end_x = 300;
constexpr int lane_start_x = 1;
constexpr int start_x = 10;
constexpr int start_y = 10;

constexpr int take_off_from_x = 60;
constexpr int take_off_to_x = 100;  // not included
constexpr int flight_top_y = 130;
constexpr int top_steps = 2;

constexpr int wheelie_throttle = 20;
constexpr int plain_pose = 1;
constexpr int wheelie_pose = 2;
constexpr int frequency_per_notch = 2;
constexpr int silent_frequency = 32767;
constexpr double engine_ticks = 0.5;
constexpr double gap_ticks = 1;

constexpr int buses_to_win = 9;
// A landing is good when the bike comes down no further beyond the ramp than the buses reach,
// with a bus width to spare.
constexpr int landing_base_x = 170;
constexpr int message_row = 25;
constexpr int crash_column = 10;

// The probe row just below the bike's lowest pixel row; only the ramp's foot pixels lie on it.
constexpr int wheel_probe_dy = 20;
constexpr int front_wheel_dx = 7;
constexpr int back_wheel_dx = 15;
// In the air the probes look 20 pixels under the bike's corner, a bus width behind and ahead.
constexpr int flight_probe_dy = 20;
constexpr int flight_probe_dx = 20;
constexpr int bus_outline_colour = 2;
constexpr int bus_lights_colour = 3;

const services::Sprite& riding_sprite(Game& game) {
  return game.state.bike_pose == wheelie_pose ? game.state.wheelie_sprite : game.state.bike_sprite;
}

void throttle_keys(Game& game) {
  const std::string key = services::poll_key(game.m);
  if (key != "4" && key != "6") return;
  const int notch = key == "6" ? 1 : -1;
  game.state.throttle += notch;
  game.state.tone_frequency += notch * frequency_per_notch;
  if (game.state.throttle <= 0) game.state.throttle = 0;
  if (game.state.tone_frequency <= idle_frequency) game.state.tone_frequency = idle_frequency;
}

// The second half of a ride step: pose, draw, throttle keys, erase. A good landing goes on
// from here, without a move first.
void show_and_steer(Game& game) {
  game.state.bike_pose = game.state.throttle >= wheelie_throttle ? wheelie_pose : plain_pose;
  const services::Sprite& sprite = riding_sprite(game);
  show_bike(game, sprite);
  throttle_keys(game);
  show_bike(game, sprite);
}

void flash_wheelie(Game& game) {
  show_bike(game, game.state.wheelie_sprite);
  show_bike(game, game.state.wheelie_sprite);
}

// Moves on in the air; false when the bike has flown past the right edge.
bool fly_on(Game& game) {
  game.state.bike_x += game.state.throttle;
  return game.state.bike_x < lane_end_x;
}

// Whether either probe point under the bike shows a bus colour: the outline first, then the
// lights and wheels.
bool over_bus(Game& game, int ahead_dx) {
  const int y = game.state.bike_y + flight_probe_dy;
  const int here = services::get_pixel(game.m, game.state.bike_x, y);
  const int other = services::get_pixel(game.m, game.state.bike_x + ahead_dx, y);
  if (here == bus_outline_colour || other == bus_outline_colour) return true;
  return here == bus_lights_colour || other == bus_lights_colour;
}

bool crashed(Game& game) {
  game.state.crash_flag = 1;
  return false;
}

}  // namespace

void show_bike(Game& game, const services::Sprite& sprite) {
  services::put_block(game.m, services::round_to_int(game.state.bike_x), services::round_to_int(game.state.bike_y),
                      sprite);
  services::play_tone(game.m, services::round_to_int(game.state.tone_frequency), engine_ticks);
  services::play_tone(game.m, silent_frequency, gap_ticks);
}

void pause(Game& game, Pause length) {
  services::pause_ms(game.m, length == Pause::long_wait ? long_pause_ms : short_pause_ms);
}

void start_run(Game& game) {
  draw_track(game);
  bus_check(game);
}

void bus_check(Game& game) {
  place_bus(game, game.state.buses_cleared);
  if (game.state.buses_cleared >= buses_to_win) win(game);
}

std::optional<RunEnd> ride_step(Game& game) {
  game.state.bike_x += game.state.throttle;
  if (game.state.bike_x >= lane_end_x) {
    game.state.bike_x = lane_start_x;
    game.state.bike_y += lane_spacing;
  } else if (game.state.bike_x <= lane_start_x) {
    game.state.bike_x = lane_end_x;
    game.state.bike_y -= lane_spacing;
  }
  if (game.state.bike_y >= past_bottom_lane_y) return RunEnd::off_bottom_lane;

  const int probe_y = game.state.bike_y + wheel_probe_dy;
  if (services::get_pixel(game.m, game.state.bike_x + front_wheel_dx, probe_y) != 0 ||
      services::get_pixel(game.m, game.state.bike_x + back_wheel_dx, probe_y) != 0) {
    game.state.crash_flag = 1;
    return RunEnd::crash;
  }

  if (game.state.bike_x >= take_off_from_x && game.state.bike_x < take_off_to_x && game.state.bike_y == bottom_lane_y) {
    if (!jump(game)) return RunEnd::crash;
  }

  show_and_steer(game);
  return std::nullopt;
}

RunEnd ride_run(Game& game) {
  for (;;) {
    if (const std::optional<RunEnd> end = ride_step(game)) return *end;
  }
}

bool jump(Game& game) {
  game.state.climb_step = -game.state.throttle;
  for (game.state.bike_y = bottom_lane_y; game.state.bike_y >= flight_top_y;
       game.state.bike_y += game.state.climb_step) {
    flash_wheelie(game);
    if (!fly_on(game)) return crashed(game);
  }

  for (int i = 0; i < top_steps; ++i) {
    if (!fly_on(game)) return crashed(game);
    flash_wheelie(game);
  }

  game.state.descent_step = game.state.throttle;
  for (game.state.bike_y = flight_top_y; game.state.bike_y <= bottom_lane_y;
       game.state.bike_y += game.state.descent_step) {
    if (!fly_on(game)) return crashed(game);
    if (over_bus(game, -flight_probe_dx)) return crashed(game);
    flash_wheelie(game);
    if (over_bus(game, flight_probe_dx)) return crashed(game);
  }

  game.state.bike_y = bottom_lane_y;
  game.state.buses_cleared += 1;
  game.state.landing_limit = bus_width * game.state.buses_cleared + bus_width;
  if (game.state.bike_x + 2 * game.state.throttle - landing_base_x >= game.state.landing_limit) {
    game.state.crash_flag = 1;
    game.state.buses_cleared -= 1;
    return false;
  }
  return true;
}

void leave_bottom_lane(Game& game) {
  game.state.bike_x = start_x;
  game.state.bike_y = start_y;
  game.state.throttle = 0;
  game.state.tone_frequency = idle_frequency;
  pause(game, Pause::short_wait);
  bus_check(game);
}

void crash(Game& game) {
  services::locate(game.m, message_row, crash_column);
  services::print_text(game.m, "CRASH!!!!!!!!!!! ", true);
  pause(game, Pause::short_wait);
  services::clear_screen(game.m);
  for (int k = 0; k < game.state.buses_cleared; ++k) place_bus(game, k);
  game.state.throttle = 0;
  game.state.crash_flag = 0;
  game.state.tone_frequency = idle_frequency;
  start_run(game);
}

void win(Game& game) {
  services::locate(game.m, message_row, 1);
  services::print_text(game.m, "YOU WON!!!!!!! CONGRADULATIONS!! ", true);
  pause(game, Pause::long_wait);
  services::end_program();
}

void ride(Game& game) {
  start_run(game);
  for (;;) {
    switch (ride_run(game)) {
      case RunEnd::off_bottom_lane: leave_bottom_lane(game); break;
      case RunEnd::crash: crash(game); break;
    }
  }
}

}  // namespace busjump
