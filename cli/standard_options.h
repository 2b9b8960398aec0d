#pragma once
// The options every program answers the same way: --help prints the program's help on standard
// output and --version its name and the package version, both with exit status 0. A program's
// own options are its own business; the games take none at all.
#include <optional>
#include <ostream>
#include <span>
#include <string_view>

namespace cli {

// A command line it cannot use: the usage goes to standard error and the program exits with this.
inline constexpr int usage_status = 2;

struct ProgramText {
  std::string_view name;   // as the user types it
  std::string_view usage;  // the usage lines, each ending in a newline
  std::string_view help;   // what follows the usage in --help, each line ending in a newline
};

// The arguments after the program name.
std::span<char* const> arguments(int argc, char* const* argv);

// For a program with options of its own: when any argument is --help or --version, answers it
// and returns the exit status; otherwise returns nothing and the program reads its options.
std::optional<int> answer_standard_options(std::span<char* const> args, const ProgramText& text, std::ostream& out);

// For a program that takes no arguments: no argument returns nothing (the program starts);
// a lone --help or --version is answered; anything else prints the usage on `err` and returns
// usage_status.
std::optional<int> answer_no_arguments(std::span<char* const> args, const ProgramText& text, std::ostream& out,
                                       std::ostream& err);

}  // namespace cli
