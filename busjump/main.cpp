// busjump: the motorcycle game in a window of its own.
#include "busjump/game.h"
#include "cli/game_main.h"

namespace {

constexpr cli::ProgramText program_text{
    "busjump", "usage: busjump [--resume | --help | --version]\n",
    "Bus-Leaper: set the throttle, take the ramp and jump a growing row of buses; nine good\n"
    "landings win. Keys: 6 opens the throttle, 4 closes it. Every game is kept in busjump.journal;\n"
    "--resume goes on with the last one that was interrupted. See busjump(6).\n"};

}  // namespace

int main(int argc, char** argv) {
  // The empty braces leave ProgramFiles at its defaults, so this game names no files for its
  // journal. The window title is separate from program_text's name, which starts the usage error
  // line.
  return cli::run_game(argc, argv, {program_text, "Bus-Leaper", {}, busjump::run_busjump});
}
