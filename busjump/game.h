#pragma once
// The bus game: start-up, scene and ride.
#include <filesystem>

#include "platform/platform.h"
#include "services/graphics.h"
#include "services/session.h"

namespace busjump {

struct Game;

// The game's two fixed pauses, standing in for its counting loops to 2000 and 5000, as waits
// in that proportion.
enum class Pause { short_wait, long_wait };
inline constexpr int short_pause_ms = 1000;
inline constexpr int long_pause_ms = 2500;

// The row of buses: the first one's left edge, the bottom lane they stand on, and the width
// each bus takes in the row.
inline constexpr int first_bus_x = 100;
inline constexpr int bus_row_y = 170;
inline constexpr int bus_width = 20;

// The whole program on `host`, with `folder` as its current directory (empty: the process's
// own); returns its exit status.
int busjump_main(platform::Platform& host, const std::filesystem::path& folder = {});
// The same, followed by `runner` (the program's name on standard error, the machine it runs on).
int run_busjump(platform::Platform& host, const std::filesystem::path& folder, services::ProgramRunner& runner);

// The whole game on its machine: start-up, sprites and the ride, until the win ends the program.
void play(Game& game);
void start_up(Game& game);  // state, screen, title and instructions
void build_sprites(Game& game);
void draw_track(Game& game);
void place_bus(Game& game, int k);
void ride(Game& game);  // never returns: a win ends the program
void show_bike(Game& game, const services::Sprite& sprite);
void pause(Game& game, Pause length);

}  // namespace busjump
