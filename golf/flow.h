#pragma once
// The golf program's main sequence: title, instructions, options, 18 holes, hall of fame and
// the play-again prompts.
#include <filesystem>

#include "platform/platform.h"
#include "services/session.h"

namespace golf {

struct Game;

// The whole program on `host`, with `folder` as its current directory (empty: the process's
// own); returns its exit status.
int minigolf_main(platform::Platform& host, const std::filesystem::path& folder = {});
// The same, followed by `runner` (the program's name on standard error, the machine it runs on).
int run_minigolf(platform::Platform& host, const std::filesystem::path& folder, services::ProgramRunner& runner);

// The whole game on its machine: title, instructions, options and courses until the player
// ends the program.
void play(Game& game);
void show_instructions(Game& game);
void seed_from_clock(Game& game);
void load_sprites(Game& game);
void ask_sound(Game& game);
void ask_course(Game& game);
void ask_players(Game& game);
void play_course(Game& game);
void play_turn(Game& game);

enum class PlayAgain { end_program, same_game, new_game };
PlayAgain ask_play_again(Game& game);

}  // namespace golf
