// replay GAME SCRIPT OUTDIR [--dir DIR] [--clock HH:MM:SS.hh] [--limit SECONDS] [--wav FILE]
//
// Runs a game on the headless back end from a key script, writes screens.txt, tones.txt and
// the pictures into OUTDIR, and exits with the game's status.
#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/standard_options.h"
#include "tools/replay_core.h"
#include "tools/replay_core_script.h"
#include "tools/replay_games.h"
#include "tools/small_file.h"

namespace {

// Turns the command line into ReplayOptions, runs the named game from a key script and exits with
// the run's status. Arguments are read first, then the count of names, the game and the script are
// checked in that order, and only then does run_replay start. Each step that fails prints one
// problem and returns status 2, so later steps can rely on the earlier ones.
constexpr int usage_status = 2;
constexpr int time_limit_status = 3;

constexpr const char* usage_text =
    "usage: replay GAME SCRIPT OUTDIR [--dir DIR] [--clock HH:MM:SS.hh] [--limit SECONDS] [--wav FILE]\n"
    "  GAME is minigolf or busjump; see tools/REPLAY.md for the script format.\n";

int usage(const std::string& problem) {
  std::cerr << "replay: " << problem << "\n" << usage_text;
  return usage_status;
}

// Leaves out the usage text, as the command line was well formed and only what it names could not
// be used.
int failure(const std::string& problem) {
  std::cerr << "replay: " << problem << "\n";
  return usage_status;
}

// A time limit the run can count to: "inf", "nan" and negative numbers are not.
std::optional<double> seconds_of(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Three ways to fail: no number or one out of a double's range, text left over as in "5 s", or a
  // value outside 0 to the longest limit. Written as `!(value >= 0)`, the test refuses nan too.
  if (error != std::errc{} || end != text.data() + text.size() || !(value >= 0) ||
      value > tools::longest_limit_seconds) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  // The optional is tested, not the number in it, so an answered option with status 0 also ends
  // the program here.
  if (auto status = cli::answer_standard_options(
          cli::arguments(argc, argv),
          {"replay", usage_text,
           "Runs GAME on the headless back end from the key script SCRIPT and writes screens.txt,\n"
           "tones.txt and PNG pictures into OUTDIR.\n"
           "  --dir DIR            run the game in DIR (default: the current directory)\n"
           "  --clock HH:MM:SS.hh  the time of day the game reads at the start\n"
           "  --limit SECONDS      stop after this much game time (exit status 3)\n"
           "  --wav FILE           also write the sound as a WAV file\n"
           "  --help, --version    print this help or the version\n"
           "Exit status: the game's, 2 for a command line or script it cannot use. See replay(1).\n"},
          std::cout)) {
    return *status;
  }
  std::vector<std::string> positional;
  tools::ReplayOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << usage_text;
      return 0;
    }
    if (arg.rfind("--", 0) == 0) {
      if (i + 1 >= argc) return usage(arg + " needs a value");
      // Advancing `i` here keeps the value from being read again as a name or an option.
      const std::string value = argv[++i];
      if (arg == "--dir") {
        if (!std::filesystem::is_directory(value)) return failure("--dir: no directory " + value);
        options.dir = value;
      } else if (arg == "--clock") {
        try {
          // Checks the text early, so that a bad clock is reported with the usage; the result is
          // not kept.
          tools::parse_clock(value);
        } catch (const std::invalid_argument& e) {
          return usage(std::string("--clock: ") + e.what());
        }
        options.clock = value;
      } else if (arg == "--limit") {
        const auto seconds = seconds_of(value);
        if (!seconds) return usage("--limit needs a number of seconds from 0 to 1e9, not \"" + value + "\"");
        options.limit_seconds = *seconds;
      } else if (arg == "--wav") {
        options.wav = value;
      } else {
        return usage("unknown option " + arg);
      }
    } else {
      positional.push_back(arg);
    }
  }
  // Guards the indexing below: positional[0] to positional[2] exist only past this line.
  if (positional.size() != 3) return usage("needs GAME, SCRIPT and OUTDIR");
  const tools::GameEntry game = tools::game_by_name(positional[0]);
  // Tested before the script is read, so an unknown game is reported even when the script is
  // missing too.
  if (game == nullptr) return usage("no game named \"" + positional[0] + "\" (minigolf or busjump)");
  const std::string& script_path = positional[1];
  try {
    // The size bound and the refusal of folders and devices come as exceptions, whose messages
    // already name the file.
    options.script = tools::read_small_file(script_path, tools::longest_script_bytes, "the script");
  } catch (const std::exception& e) {
    return failure(e.what());
  }
  options.outdir = positional[2];

  tools::ReplayResult result;
  try {
    // ScriptError is itself a std::exception, so its handler has to come first; it adds the
    // script's path, which the general handler leaves out.
    result = tools::run_replay(game, options);
  } catch (const tools::ScriptError& e) {
    return failure(script_path + ": " + e.what());
  } catch (const std::exception& e) {
    return failure(e.what());
  }
  for (const auto& warning : result.warnings) std::cerr << "replay: " << script_path << ": " << warning << "\n";
  // The reason must begin with "time limit" as well, because a game that exits with 3 by itself
  // has not run out of time.
  if (result.status == time_limit_status && result.reason.rfind("time limit", 0) == 0) {
    std::cerr << "replay: " << result.reason << "\n";
  }
  return result.status;
}
