#pragma once
// The bus game's state, one for each game.
#include "services/graphics.h"
#include "services/machine.h"

namespace busjump {

// The engine's pitch with the throttle closed, in Hz; each notch open raises it.
inline constexpr int idle_frequency = 40;

struct BusState {
  int tone_frequency = idle_frequency;
  int throttle = 0;
  int bike_x = 0;
  int bike_y = 0;
  int buses_cleared = 0;
  int crash_flag = 0;
  int bike_pose = 1;
  int climb_step = 0;
  int descent_step = 0;
  int landing_limit = 0;
  services::Sprite bus_sprite{882};
  services::Sprite bike_sprite{882};
  services::Sprite wheelie_sprite{968};
};

// One game of Bus-Leaper: its state and the machine it runs on.
struct Game {
  services::Machine& m;
  BusState state;
};

}  // namespace busjump
