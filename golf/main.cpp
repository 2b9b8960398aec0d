// minigolf in a window.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string_view>

#include "cli/standard_options.h"
#include "golf/flow.h"
#include "cli/version.h"
#include "platform/journal_run.h"
#include "services/session.h"

namespace {

constexpr cli::ProgramText program_text{
    "minigolf",
    "usage: minigolf [--resume | --help | --version]\n",
    "Miniature golf for 1 to 10 players at one keyboard: 18 holes from HOLE1.DAT ... HOLE36.DAT\n"
    "and the hall of fame ZARIZ18.DAT, all in the current directory. play-minigolf starts it in\n"
    "the player's own data folder. Keys: , and . turn the putter, 1-9 and 0 strike, space is the\n"
    "boss key (r returns), q quits. Every game is kept in minigolf.journal; --resume goes on\n"
    "with the last one that was interrupted. See minigolf(6).\n"};

}  // namespace

int main(int argc, char** argv) {
  const auto args = cli::arguments(argc, argv);
  const bool resume = args.size() == 1 && std::string_view(args[0]) == "--resume";
  if (!resume) {
    if (auto status = cli::answer_no_arguments(args, program_text, std::cout, std::cerr)) return *status;
  }
  services::set_program_name("minigolf");
  try {
    return platform::run_journalled({"minigolf", cli::package_version, "Minigolf", {"ZARIZ18.DAT"}}, {},
                                    resume, golf::minigolf_main, services::move_session_folder);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "minigolf: %s\n", e.what());
    return 1;
  }
}
