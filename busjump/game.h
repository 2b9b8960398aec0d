#pragma once
// The bus game: start-up, scene and ride.
#include "platform/platform.h"
#include "services/graphics.h"

namespace busjump {

// Fixed pauses standing in for the game's counting loops to 2000 and 5000.
inline constexpr int short_pause_ms = 1000;
inline constexpr int long_pause_ms = 2500;

// The whole program on `host`; returns its exit status.
int busjump_main(platform::Platform& host);

void start_up();        // state, screen, title and instructions
void build_sprites();
void draw_track();
void place_bus(int k);
void ride();            // never returns: a win ends the program
void show_bike(const services::Sprite& sprite);
void pause(int n);      // n = 2000 or 5000

}  // namespace busjump
