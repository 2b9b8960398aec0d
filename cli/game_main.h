#pragma once
// What both games' main functions do: answer --help and --version, take --resume, and run the
// game in its window with its journal; a window that cannot be opened is reported and ends the
// program with status 1.
#include <string>
#include <vector>

#include "cli/standard_options.h"
#include "platform/journal/journal_run.h"

namespace cli {

struct Game {
  ProgramText text;  // its name, usage and help
  std::string window_title;
  std::vector<std::string> kept_files;  // files the game reads and rewrites, kept in its journal
  platform::ProgramBody body;           // the game itself
};

int run_game(int argc, char** argv, const Game& game);

}  // namespace cli
