/*
 * Answers --help and --version on the stream it is given and turns the outcome into an optional
 * exit status, where an empty one tells the caller to carry on.
 */
#include "cli/standard_options.h"

#include "cli/version.h"

namespace cli {
namespace {

constexpr std::string_view help_option = "--help";
constexpr std::string_view version_option = "--version";

void print_help(const ProgramText& text, std::ostream& out) { out << text.usage << text.help; }

void print_version(const ProgramText& text, std::ostream& out) {
  out << text.name << " (" << package_name << ") " << package_version << '\n';
}

}  // namespace

std::span<char* const> arguments(int argc, char* const* argv) {
  // An argc of 0 has to stop here too: argc - 1 would be -1 and convert to a huge span length.
  if (argc < 2) return {};
  return {argv + 1, static_cast<std::size_t>(argc - 1)};
}

std::optional<int> answer_standard_options(std::span<char* const> args, const ProgramText& text, std::ostream& out) {
  for (const char* arg : args) {
    // The constant is a string_view, so this compares characters, not pointers. The first match
    // wins: "--version --help" prints only the version.
    if (arg == help_option) {
      print_help(text, out);
      return 0;
    }
    if (arg == version_option) {
      print_version(text, out);
      return 0;
    }
  }
  return std::nullopt;
}

std::optional<int> answer_no_arguments(std::span<char* const> args, const ProgramText& text, std::ostream& out,
                                       std::ostream& err) {
  if (args.empty()) return std::nullopt;
  // The count is tested first, so "--help extra" gets the usage error, not the help.
  if (args.size() == 1) {
    if (auto status = answer_standard_options(args, text, out)) return status;
  }
  err << text.name << ": takes no arguments besides --help or --version\n" << text.usage;
  return usage_status;
}

}  // namespace cli
