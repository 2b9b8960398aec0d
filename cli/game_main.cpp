/*
 * Turns a game's command line into one journalled run: a lone --resume goes straight to it, other
 * arguments are answered or refused first, and whatever escapes as a standard exception becomes a
 * message and status 1.
 */
#include "cli/game_main.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "cli/version.h"
#include "services/session.h"

namespace cli {

int run_game(int argc, char** argv, const Game& game) {
  const auto args = arguments(argc, argv);
  // With a second argument --resume no longer counts, and the line ends as a usage error with
  // status 2.
  const bool resume = args.size() == 1 && std::string_view(args[0]) == "--resume";
  if (!resume) {
    if (auto status = answer_no_arguments(args, game.text, std::cout, std::cerr)) return *status;
  }
  const std::string name(game.text.name);
  services::ProgramRunner runner{name};
  // Both callbacks hold the runner by reference, so it has to outlive run_journalled.
  const auto body = [&](platform::Platform& host, const std::filesystem::path& folder) {
    return game.body(host, folder, runner);
  };
  const auto move_folder = [&runner](const std::filesystem::path& folder) {
    services::move_program_folder(runner, folder);
  };
  try {
    return platform::run_journalled({name, package_version, game.window_title, game.files}, {}, resume, body,
                                    move_folder);
  } catch (const std::exception& e) {
    std::cerr << name << ": " << e.what() << '\n';
    return 1;
  }
}

}  // namespace cli
