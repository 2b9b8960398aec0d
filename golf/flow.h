#pragma once
// The golf program's main sequence: title, instructions, options, 18 holes, hall of fame and
// the play-again prompts.
#include <filesystem>

#include "platform/platform.h"
#include "services/session.h"

namespace golf {

// The whole program on `host`, with `folder` as its current directory (empty: the process's
// own); returns its exit status.
int minigolf_main(platform::Platform& host, const std::filesystem::path& folder = {});
// The same, followed by `runner` (the program's name on standard error, the machine it runs on).
int run_minigolf(platform::Platform& host, const std::filesystem::path& folder, services::ProgramRunner& runner);

void show_instructions();
void seed_from_clock();
void load_sprites();
void ask_sound();
void ask_course();
void ask_players();
void play_course();
void play_turn();

enum class PlayAgain { end_program, same_game, new_game };
PlayAgain ask_play_again();

}  // namespace golf
