// minigolf in a window.
#include <cstdio>
#include <exception>
#include <iostream>

#include "cli/standard_options.h"
#include "golf/flow.h"
#include "platform/sdl_platform.h"
#include "services/session.h"

namespace {

constexpr cli::ProgramText program_text{
    "minigolf",
    "usage: minigolf [--help | --version]\n",
    "Miniature golf for 1 to 10 players at one keyboard: 18 holes from HOLE1.DAT ... HOLE36.DAT\n"
    "and the hall of fame ZARIZ18.DAT, all in the current directory. play-minigolf starts it in\n"
    "the player's own data folder. Keys: , and . turn the putter, 1-9 and 0 strike, space is the\n"
    "boss key (r returns), q quits. See minigolf(6).\n"};

}  // namespace

int main(int argc, char** argv) {
  if (auto status = cli::answer_no_arguments(cli::arguments(argc, argv), program_text, std::cout, std::cerr)) {
    return *status;
  }
  services::set_program_name("minigolf");
  try {
    platform::SdlPlatform platform("Minigolf");
    return golf::minigolf_main(platform);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "minigolf: %s\n", e.what());
    return 1;
  }
}
