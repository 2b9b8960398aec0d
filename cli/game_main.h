#pragma once
// What both games' main functions do: answer --help and --version, take --resume, and run the
// game in its window with its journal; a window that cannot be opened is reported and ends the
// program with status 1.
#include <filesystem>
#include <functional>
#include <string>

#include "cli/standard_options.h"
#include "platform/journal/journal_run.h"
#include "services/session.h"

namespace cli {

// The whole game on a back end, in a folder, followed by a runner.
using GameBody = std::function<int(platform::Platform&, const std::filesystem::path&, services::ProgramRunner&)>;

struct Game {
  ProgramText text;  // its name, usage and help
  std::string window_title;
  platform::journal::ProgramFiles files;  // the files of its folder its journal checks and carries
  GameBody body;                          // the game itself
};

int run_game(int argc, char** argv, const Game& game);

}  // namespace cli
