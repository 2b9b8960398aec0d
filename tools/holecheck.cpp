// holecheck: checks hole files the way the game reads and plays them.
//   holecheck FILE|DIR...     checks the named files, and HOLE1.DAT ... HOLE36.DAT of each folder
//   holecheck --dir DIR       checks HOLE1.DAT ... HOLE36.DAT in DIR
//   --atlas FILE              also draws every hole checked into one PNG
// One line per file and the strokes found from each tee column; the exit status is 0 when every
// file is good, 1 when any is not, 2 for a command line, folder or atlas it cannot use.
#include <iostream>
#include <string>
#include <vector>

#include "tools/hole_check_cli.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return tools::hole_check::run_holecheck(args, std::cout, std::cerr);
}
