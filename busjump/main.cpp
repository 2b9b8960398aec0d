// busjump: the motorcycle game in a window of its own.
#include <exception>
#include <iostream>
#include <string_view>

#include "busjump/game.h"
#include "cli/standard_options.h"
#include "cli/version.h"
#include "platform/journal_run.h"
#include "services/session.h"

namespace {

constexpr cli::ProgramText program_text{
    "busjump",
    "usage: busjump [--resume | --help | --version]\n",
    "Bus-Leaper: set the throttle, take the ramp and jump a growing row of buses; nine good\n"
    "landings win. Keys: 6 opens the throttle, 4 closes it. Every game is kept in busjump.journal;\n"
    "--resume goes on with the last one that was interrupted. See busjump(6).\n"};

}  // namespace

int main(int argc, char** argv) {
  const auto args = cli::arguments(argc, argv);
  const bool resume = args.size() == 1 && std::string_view(args[0]) == "--resume";
  if (!resume) {
    if (auto status = cli::answer_no_arguments(args, program_text, std::cout, std::cerr)) return *status;
  }
  services::set_program_name("busjump");
  try {
    return platform::run_journalled({"busjump", cli::package_version, "Bus-Leaper", {}}, {}, resume,
                                    busjump::busjump_main, services::move_session_folder);
  } catch (const std::exception& e) {
    std::cerr << "busjump: " << e.what() << '\n';
    return 1;
  }
}
