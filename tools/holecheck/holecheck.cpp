// holecheck: checks hole files the way the game reads and plays them.
//   holecheck FILE|DIR...     checks the named files, and HOLE1.DAT ... HOLE36.DAT of each folder
//   holecheck --dir DIR       checks HOLE1.DAT ... HOLE36.DAT in DIR
//   --atlas FILE              also draws every hole checked into one PNG
// One line per file and the strokes found from each tee column; the exit status is 0 when every
// file is good, 1 when any is not, 2 for a command line, folder or atlas it cannot use.
#include <iostream>
#include <string>
#include <vector>

#include "cli/standard_options.h"
#include "tools/holecheck/hole_check_cli.h"

int main(int argc, char** argv) {
  if (auto status = cli::answer_standard_options(
          cli::arguments(argc, argv),
          {"holecheck",
           "usage: holecheck [--atlas FILE] FILE|DIR...\n"
           "       holecheck [--atlas FILE] --dir DIR\n",
           "Checks minigolf hole files as the game reads and plays them: the text, the hole's\n"
           "cells and par, and the fewest strokes from every tee column, with those strokes.\n"
           "  --dir DIR          check HOLE1.DAT ... HOLE36.DAT in DIR (a folder named alone\n"
           "                     is checked the same way)\n"
           "  --atlas FILE       also draw every hole checked into one PNG picture\n"
           "  --help, --version  print this help or the version\n"
           "Exit status: 0 when every file is good, 1 when any is not, 2 for a command line,\n"
           "folder or atlas it cannot use. See holecheck(1).\n"},
          std::cout)) {
    return *status;
  }
  const std::vector<std::string> args(argv + 1, argv + argc);
  return tools::hole_check::run_holecheck(args, std::cout, std::cerr);
}
