// busjump: the motorcycle game in a window of its own.
#include <exception>
#include <iostream>

#include "busjump/game.h"
#include "cli/standard_options.h"
#include "platform/sdl_platform.h"
#include "services/session.h"

namespace {

constexpr cli::ProgramText program_text{
    "busjump",
    "usage: busjump [--help | --version]\n",
    "Bus-Leaper: set the throttle, take the ramp and jump a growing row of buses; nine good\n"
    "landings win. Keys: 6 opens the throttle, 4 closes it. See busjump(6).\n"};

}  // namespace

int main(int argc, char** argv) {
  if (auto status = cli::answer_no_arguments(cli::arguments(argc, argv), program_text, std::cout, std::cerr)) {
    return *status;
  }
  services::set_program_name("busjump");
  try {
    platform::SdlPlatform platform("Bus-Leaper");
    return busjump::busjump_main(platform);
  } catch (const std::exception& e) {
    std::cerr << "busjump: " << e.what() << '\n';
    return 1;
  }
}
