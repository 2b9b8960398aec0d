#pragma once
// The pieces of the ride, for the ride loop and for tests that play out one run at a time.
#include <optional>

namespace busjump {

struct Game;

// How a run along the track ends.
enum class RunEnd {
  off_bottom_lane,  // the bike rode off the right end of the bottom lane
  crash,            // ramp, bus, screen edge or a landing too far out; crash_flag is 1
};

// The track and the bus check, at the ride's start and after every crash.
void start_run(Game& game);
// Puts bus `buses_cleared` (the one for the jump just made) and ends the game after nine jumps.
void bus_check(Game& game);
// One ride step: move, change lanes, probe the wheels, take off, draw, read the throttle, erase.
// Returns how the run ended, or nothing while it goes on.
std::optional<RunEnd> ride_step(Game& game);
// Ride steps until the run ends.
RunEnd ride_run(Game& game);
// The flight from the ramp; true after a good landing, false after a crash (crash_flag set).
bool jump(Game& game);
// Back to the top lane after the bottom one, with the throttle closed, then the bus check.
void leave_bottom_lane(Game& game);
// The crash message and the scene set up again for a new run.
void crash(Game& game);
[[noreturn]] void win(Game& game);

}  // namespace busjump
