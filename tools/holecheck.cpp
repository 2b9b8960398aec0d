// holecheck: checks hole files the way the game reads and plays them.
//   holecheck FILE...     checks the named files
//   holecheck --dir DIR   checks HOLE1.DAT ... HOLE36.DAT in DIR
// One line per file; the exit status is 0 when every file is good, 1 when any is not, 2 for a
// command line it cannot use.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <vector>

#include "cli/standard_options.h"
#include "golf/hole_check.h"

int main(int argc, char** argv) {
  if (auto status = cli::answer_standard_options(
          cli::arguments(argc, argv),
          {"holecheck", "usage: holecheck FILE...\n       holecheck --dir DIR\n",
           "Checks minigolf hole files as the game reads and plays them: the text, the hole's\n"
           "cells and par, and the fewest strokes from every tee column. One line per file.\n"
           "  --dir DIR          check HOLE1.DAT ... HOLE36.DAT in DIR\n"
           "  --help, --version  print this help or the version\n"
           "Exit status: 0 when every file is good, 1 when any is not, 2 for a command line it\n"
           "cannot use. See holecheck(1).\n"},
          std::cout)) {
    return *status;
  }
  std::vector<std::filesystem::path> files;
  if (argc == 3 && std::string_view(argv[1]) == "--dir") {
    files = golf::hole_check::hole_files_in(argv[2]);
  } else if (argc >= 2 && std::string_view(argv[1]).substr(0, 1) != "-") {
    for (int i = 1; i < argc; ++i) files.emplace_back(argv[i]);
  } else {
    std::fprintf(stderr, "usage: holecheck FILE...\n       holecheck --dir DIR\n");
    return 2;
  }
  return golf::hole_check::check_files(files, std::cout);
}
