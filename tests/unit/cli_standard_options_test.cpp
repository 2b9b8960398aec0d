// The options every program shares: what each command line prints where, and the exit status.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/standard_options.h"
#include "cli/version.h"

namespace {

constexpr cli::ProgramText text{"prog", "usage: prog [--help | --version]\n", "Does things.\n"};
const std::string help = "usage: prog [--help | --version]\nDoes things.\n";
const std::string version = std::string("prog (") + cli::package_name + ") " + cli::package_version + "\n";
// A refusal is the message and the usage line, without the description that --help adds.
const std::string refusal = "prog: takes no arguments besides --help or --version\nusage: prog [--help | --version]\n";

// An empty status means the options had nothing to answer and the program should go on; a set one
// is its exit status.
struct Outcome {
  std::optional<int> status;
  std::string out;
  std::string err;
};

// Runs `answer` on the command line "prog ARGS...".
template <typename Answer>
Outcome run(std::vector<std::string> args, Answer answer) {
  // argv starts with the program's name, as main gets it. The pointers lead into `args`, this
  // function's own copy, which stays unchanged until the answer is back.
  std::vector<char*> argv{const_cast<char*>("prog")};
  for (auto& arg : args) argv.push_back(arg.data());
  std::ostringstream out;
  std::ostringstream err;
  const auto status = answer(cli::arguments(static_cast<int>(argv.size()), argv.data()), out, err);
  return {status, out.str(), err.str()};
}

struct Case {
  std::vector<std::string> args;
  std::optional<int> status;
  std::string out;
  std::string err;
};

// Only a command line of exactly one argument, spelled in full, is answered. "--helpme" and an
// empty argument are refused, and so are the two options given together.
TEST(NoArguments, AnswersTheTwoOptionsAndRefusesEverythingElse) {
  const std::vector<Case> cases = {
      {{}, std::nullopt, "", ""},
      {{"--help"}, 0, help, ""},
      {{"--version"}, 0, version, ""},
      {{"-h"}, cli::usage_status, "", refusal},
      {{"--helpme"}, cli::usage_status, "", refusal},
      {{"HOLE1.DAT"}, cli::usage_status, "", refusal},
      {{""}, cli::usage_status, "", refusal},
      {{"--help", "--version"}, cli::usage_status, "", refusal},
      {{"--version", "extra"}, cli::usage_status, "", refusal},
  };
  for (const auto& c : cases) {
    const auto got = run(c.args, [](auto args, std::ostream& out, std::ostream& err) {
      return cli::answer_no_arguments(args, text, out, err);
    });
    // front() may not be called on an empty list, so the case without arguments gets a label of
    // its own.
    const std::string line = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(got.status, c.status) << line;
    EXPECT_EQ(got.out, c.out) << line;
    EXPECT_EQ(got.err, c.err) << line;
  }
}

// The first of the two options from the left decides: "--version --help" prints the version.
// Unknown words such as "--bogus" are passed over without a message, and the status stays empty.
TEST(StandardOptions, AnswerFirstOfTheTwoAnywhereAndLeaveTheRestToTheProgram) {
  const std::vector<Case> cases = {
      {{}, std::nullopt, "", ""},
      {{"game", "script", "out"}, std::nullopt, "", ""},
      {{"--dir", "holes", "--bogus"}, std::nullopt, "", ""},
      {{"--help"}, 0, help, ""},
      {{"game", "--version"}, 0, version, ""},
      {{"--version", "--help"}, 0, version, ""},
      {{"--dir", "x", "--help", "--version"}, 0, help, ""},
  };
  for (const auto& c : cases) {
    const auto got = run(c.args, [](auto args, std::ostream& out, std::ostream&) {
      return cli::answer_standard_options(args, text, out);
    });
    const std::string line = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(got.status, c.status) << line;
    EXPECT_EQ(got.out, c.out) << line;
    EXPECT_EQ(got.err, "") << line;
  }
}

}  // namespace
