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
constexpr int idle_frequency = 40;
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

const services::Sprite& riding_sprite() {
  return state.bike_pose == wheelie_pose ? state.wheelie_sprite : state.bike_sprite;
}

void throttle_keys() {
  const std::string key = services::poll_key(*machine);
  if (key != "4" && key != "6") return;
  const int notch = key == "6" ? 1 : -1;
  state.throttle += notch;
  state.tone_frequency += notch * frequency_per_notch;
  if (state.throttle <= 0) state.throttle = 0;
  if (state.tone_frequency <= idle_frequency) state.tone_frequency = idle_frequency;
}

// The second half of a ride step: pose, draw, throttle keys, erase. A good landing goes on
// from here, without a move first.
void show_and_steer() {
  state.bike_pose = state.throttle >= wheelie_throttle ? wheelie_pose : plain_pose;
  const services::Sprite& sprite = riding_sprite();
  show_bike(sprite);
  throttle_keys();
  show_bike(sprite);
}

void flash_wheelie() {
  show_bike(state.wheelie_sprite);
  show_bike(state.wheelie_sprite);
}

// Moves on in the air; false when the bike has flown past the right edge.
bool fly_on() {
  state.bike_x += state.throttle;
  return state.bike_x < lane_end_x;
}

// Whether either probe point under the bike shows a bus colour: the outline first, then the
// lights and wheels.
bool over_bus(int ahead_dx) {
  const int y = state.bike_y + flight_probe_dy;
  const int here = services::get_pixel(*machine, state.bike_x, y);
  const int other = services::get_pixel(*machine, state.bike_x + ahead_dx, y);
  if (here == bus_outline_colour || other == bus_outline_colour) return true;
  return here == bus_lights_colour || other == bus_lights_colour;
}

bool crashed() {
  state.crash_flag = 1;
  return false;
}

}  // namespace

void show_bike(const services::Sprite& sprite) {
  services::put_block(*machine, services::round_to_int(state.bike_x), services::round_to_int(state.bike_y), sprite);
  services::play_tone(*machine, services::round_to_int(state.tone_frequency), engine_ticks);
  services::play_tone(*machine, silent_frequency, gap_ticks);
}

void pause(Pause length) { services::pause_ms(*machine, length == Pause::long_wait ? long_pause_ms : short_pause_ms); }

void start_run() {
  draw_track();
  bus_check();
}

void bus_check() {
  place_bus(state.buses_cleared);
  if (state.buses_cleared >= buses_to_win) win();
}

std::optional<RunEnd> ride_step() {
  state.bike_x += state.throttle;
  if (state.bike_x >= lane_end_x) {
    state.bike_x = lane_start_x;
    state.bike_y += lane_spacing;
  } else if (state.bike_x <= lane_start_x) {
    state.bike_x = lane_end_x;
    state.bike_y -= lane_spacing;
  }
  if (state.bike_y >= past_bottom_lane_y) return RunEnd::off_bottom_lane;

  const int probe_y = state.bike_y + wheel_probe_dy;
  if (services::get_pixel(*machine, state.bike_x + front_wheel_dx, probe_y) != 0 ||
      services::get_pixel(*machine, state.bike_x + back_wheel_dx, probe_y) != 0) {
    state.crash_flag = 1;
    return RunEnd::crash;
  }

  if (state.bike_x >= take_off_from_x && state.bike_x < take_off_to_x && state.bike_y == bottom_lane_y) {
    if (!jump()) return RunEnd::crash;
  }

  show_and_steer();
  return std::nullopt;
}

RunEnd ride_run() {
  for (;;) {
    if (const std::optional<RunEnd> end = ride_step()) return *end;
  }
}

bool jump() {
  state.climb_step = -state.throttle;
  for (state.bike_y = bottom_lane_y; state.bike_y >= flight_top_y; state.bike_y += state.climb_step) {
    flash_wheelie();
    if (!fly_on()) return crashed();
  }

  for (int i = 0; i < top_steps; ++i) {
    if (!fly_on()) return crashed();
    flash_wheelie();
  }

  state.descent_step = state.throttle;
  for (state.bike_y = flight_top_y; state.bike_y <= bottom_lane_y; state.bike_y += state.descent_step) {
    if (!fly_on()) return crashed();
    if (over_bus(-flight_probe_dx)) return crashed();
    flash_wheelie();
    if (over_bus(flight_probe_dx)) return crashed();
  }

  state.bike_y = bottom_lane_y;
  state.buses_cleared += 1;
  state.landing_limit = bus_width * state.buses_cleared + bus_width;
  if (state.bike_x + 2 * state.throttle - landing_base_x >= state.landing_limit) {
    state.crash_flag = 1;
    state.buses_cleared -= 1;
    return false;
  }
  return true;
}

void leave_bottom_lane() {
  state.bike_x = start_x;
  state.bike_y = start_y;
  state.throttle = 0;
  state.tone_frequency = idle_frequency;
  pause(Pause::short_wait);
  bus_check();
}

void crash() {
  services::locate(*machine, message_row, crash_column);
  services::print_text(*machine, "CRASH!!!!!!!!!!! ", true);
  pause(Pause::short_wait);
  services::clear_screen(*machine);
  for (int k = 0; k < state.buses_cleared; ++k) place_bus(k);
  state.throttle = 0;
  state.crash_flag = 0;
  state.tone_frequency = idle_frequency;
  start_run();
}

void win() {
  services::locate(*machine, message_row, 1);
  services::print_text(*machine, "YOU WON!!!!!!! CONGRADULATIONS!! ", true);
  pause(Pause::long_wait);
  services::end_program();
}

void ride() {
  start_run();
  for (;;) {
    switch (ride_run()) {
      case RunEnd::off_bottom_lane: leave_bottom_lane(); break;
      case RunEnd::crash: crash(); break;
    }
  }
}

}  // namespace busjump
