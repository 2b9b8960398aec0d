// minigolf in a window.
#include "cli/game_main.h"
#include "golf/course.h"
#include "golf/flow.h"
#include "golf/hall_of_fame.h"

namespace {

// Hands cli::run_game the command line, the program's name and help text, the window title, the
// data file names in two groups (the holes, then the hall of fame) and golf::run_minigolf as the
// game to run, and returns its result as the exit status.
constexpr cli::ProgramText program_text{
    "minigolf", "usage: minigolf [--resume | --help | --version]\n",
    "Miniature golf for 1 to 10 players at one keyboard: 18 holes from HOLE1.DAT ... HOLE36.DAT\n"
    "and the hall of fame ZARIZ18.DAT, all in the current directory. play-minigolf starts it in\n"
    "the player's own data folder. Keys: , and . turn the putter, 1-9 and 0 strike, space is the\n"
    "boss key (r returns), q quits. Every game is kept in minigolf.journal; --resume goes on\n"
    "with the last one that was interrupted. See minigolf(6).\n"};

}  // namespace

int main(int argc, char** argv) {
  return cli::run_game(
      argc, argv, {program_text, "Minigolf", {golf::hole_file_names(), {golf::fame_file_name}}, golf::run_minigolf});
}
