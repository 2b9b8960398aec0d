#pragma once
// A machine for the bus game's tests: the headless back end with a session, the game state
// fresh, the scene drawn as the ride finds it, and helpers to ride one run along the track.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "busjump/game.h"
#include "busjump/ride.h"
#include "busjump/state.h"
#include "platform/headless/headless.h"
#include "services/screen.h"
#include "services/session.h"
#include "support/watching_platform.h"

namespace busjump_test {

using test_support::Watcher;

inline constexpr int screen_width = 320;
inline constexpr int screen_height = 200;
inline constexpr int bottom_lane_y = 170;
// Far beyond any run, so that polls that find no key keep the virtual clock moving.
inline constexpr platform::Counts far_future = platform::counts_from_ms(3000 * 1000);

using Pixels = std::vector<std::uint8_t>;

// The 320x200 picture of the screen now.
inline Pixels screen_pixels(const platform::Frame& frame) {
  const std::size_t size = static_cast<std::size_t>(screen_width * screen_height);
  return Pixels(frame.pixels.begin(), frame.pixels.begin() + static_cast<std::ptrdiff_t>(size));
}

// The program busjump_main runs, with the game in view: `seen` (if given) points at the game
// while it runs, and `last` (if given) receives its state as it ends, however it ends.
inline int run_busjump_seen(platform::Platform& host, const std::filesystem::path& folder, const busjump::Game** seen,
                            busjump::BusState* last, services::ProgramRunner* runner = nullptr) {
  return services::run_program(
      host, folder,
      [&](services::Machine& m) {
        busjump::Game game{m, {}};
        struct Leaving {
          const busjump::Game& game;
          const busjump::Game** seen;
          busjump::BusState* last;
          ~Leaving() {
            if (seen != nullptr) *seen = nullptr;
            if (last != nullptr) *last = game.state;
          }
        } leaving{game, seen, last};
        if (seen != nullptr) *seen = &game;
        busjump::play(game);
      },
      runner);
}

// What a ride from the left end of the bottom lane came to.
struct RideResult {
  busjump::RunEnd end = busjump::RunEnd::off_bottom_lane;
  int bike_x = 0;  // where the run ended
  int bike_y = 0;
  int buses_cleared = 0;
  std::optional<int> landed_at_x;  // bike_x right after a good landing
};

class BusMachine : public ::testing::Test {
 protected:
  BusMachine() { host.set_script({}, far_future); }

  // The scene as the ride shows it with `buses` jumps made: sprites built on a blank screen,
  // the track drawn and buses 0 to `buses` standing.
  void set_up_scene(int buses) {
    services::set_screen_mode(m, 1);
    services::clear_screen(m);
    busjump::build_sprites(game);
    busjump::draw_track(game);
    for (int k = 0; k <= buses; ++k) busjump::place_bus(game, k);
    game.state.buses_cleared = buses;
  }

  // Puts the bike at the left end of the bottom lane with `throttle` notches open and rides
  // until the run ends.
  RideResult ride_bottom_lane(int throttle) {
    game.state.bike_x = 1;
    game.state.bike_y = bottom_lane_y;
    game.state.throttle = throttle;
    game.state.tone_frequency = busjump::idle_frequency + 2 * throttle;
    RideResult result;
    const int buses_before = game.state.buses_cleared;
    for (int step = 0; step < 1000; ++step) {
      const std::optional<busjump::RunEnd> end = busjump::ride_step(game);
      if (!result.landed_at_x && game.state.buses_cleared != buses_before) {
        result.landed_at_x = game.state.bike_x;
      }
      if (end) {
        result.end = *end;
        result.bike_x = game.state.bike_x;
        result.bike_y = game.state.bike_y;
        result.buses_cleared = game.state.buses_cleared;
        return result;
      }
    }
    ADD_FAILURE() << "the run did not end";
    return result;
  }

  // Runs `action` with a picture taken shortly after it starts waiting.
  template <typename Action>
  std::optional<platform::Frame> frame_while(Action action) {
    std::optional<platform::Frame> taken;
    host.set_block_sink([&taken](const std::string& label, platform::Counts, const platform::Frame& f) {
      if (label == "during" && !taken) taken = f;
    });
    host.set_script({{host.now() + platform::counts_from_ms(100), std::nullopt, "during"}}, far_future);
    action();
    host.set_block_sink(nullptr);
    return taken;
  }

  platform::HeadlessPlatform host;
  Watcher watcher{host, nullptr};
  services::Session session{watcher};
  services::Machine& m = session.machine();
  busjump::Game game{m, {}};
};

}  // namespace busjump_test
