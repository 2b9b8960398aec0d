// replay GAME SCRIPT OUTDIR [--dir DIR] [--clock HH:MM:SS.hh] [--limit SECONDS] [--wav FILE]
// replay GAME --journal FILE OUTDIR [--dir DIR] [--snap-every SECONDS] [--limit SECONDS] [--wav FILE]
// replay GAME --link LINK|FILE OUTDIR [the same options as --journal]
//
// Runs a game on the headless back end from a key script, writes screens.txt, tones.txt and
// the pictures into OUTDIR, and exits with the game's status; or plays a game's journal back.
#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/standard_options.h"
#include "platform/journal/journal_link.h"
#include "tools/replay/replay_core.h"
#include "tools/replay/replay_core_script.h"
#include "tools/replay/replay_games.h"
#include "tools/replay/replay_journal.h"
#include "tools/replay/small_file.h"

namespace {

// Parses the command line of `replay` and hands the run to one of two engines: run_replay for a
// key script, or run_journal_replay, by way of replay_journal, for --journal and --link. main
// reads the arguments to the end before it picks the path, so options may stand anywhere among the
// names. Input it cannot use ends in usage() or failure(), which both print to standard error and
// give status 2. Otherwise the process ends with the status the run reported, after its warnings
// are printed.
constexpr int usage_status = 2;
// A game may also exit with 3 by itself, so main checks the reason as well before it reports a
// time limit.
constexpr int time_limit_status = 3;

constexpr const char* usage_text =
    "usage: replay GAME SCRIPT OUTDIR [--dir DIR] [--clock HH:MM:SS.hh] [--limit SECONDS] [--wav FILE]\n"
    "       replay GAME --journal FILE OUTDIR [--dir DIR] [--snap-every SECONDS] [--limit SECONDS] [--wav FILE]\n"
    "       replay GAME --link LINK|FILE OUTDIR [--dir DIR] [--snap-every SECONDS] [--limit SECONDS] [--wav FILE]\n"
    "  GAME is minigolf or busjump; see tools/replay/REPLAY.md for the script format.\n";

// For a command line that is itself wrong: the usage follows the problem. Returning the status
// lets a caller stop with `return usage(...)`.
int usage(const std::string& problem) {
  std::cerr << "replay: " << problem << "\n" << usage_text;
  return usage_status;
}

// For a well-formed command line naming something that cannot be used, such as a missing folder:
// status 2 again, but without the usage text.
int failure(const std::string& problem) {
  std::cerr << "replay: " << problem << "\n";
  return usage_status;
}

// A time limit the run can count to: "inf", "nan" and negative numbers are not.
std::optional<double> seconds_of(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the whole text: "10s" is refused because parsing stops at the s, and ""
  // because nothing parses. `!(value >= 0)` also catches nan, which `value < 0` would let through;
  // "inf" passes that test and fails the upper bound.
  if (error != std::errc{} || end != text.data() + text.size() || !(value >= 0) ||
      value > tools::longest_limit_seconds) {
    return std::nullopt;
  }
  return value;
}

// The link `value` is, or the one the file it names holds.
platform::journal::Link link_of(const std::string& value, std::string& named) {
  // With an error_code a failed lookup gives false instead of throwing, so link text that cannot
  // be a path, for example one too long for a file name, is still read as a link.
  std::error_code error;
  if (std::filesystem::is_regular_file(value, error)) {
    named = value;
    // Read past the longest link, so that a longer one is refused for its length, not cut.
    return platform::journal::read_link(
        tools::read_small_file(value, platform::journal::longest_link_text * 2, "the link"));
  }
  // Messages use this short name instead of the link's whole text. replay_journal also tells by
  // the changed name that the value was not a file.
  named = "the link";
  return platform::journal::read_link(value);
}

int replay_journal(const std::vector<std::string>& positional, const std::string& journal, bool is_link,
                   const tools::ReplayOptions& script_options, std::optional<double> snap_every, bool limit_given) {
  // There is no SCRIPT here, so OUTDIR is the second name, not the third as in a script run.
  if (positional.size() != 2) return usage(std::string(is_link ? "--link" : "--journal") + " needs GAME and OUTDIR");
  tools::JournalReplayOptions options;
  std::string named = journal;
  if (is_link) {
    try {
      // The link is read before the run starts, so one that cannot be read ends in status 2
      // without starting the game.
      options.link = link_of(journal, named);
    } catch (const std::exception& e) {
      return failure(e.what());
    }
    // A link given as text has no folder of its own.
    options.journal = named == journal ? journal : ".";
  } else {
    options.journal = journal;
  }
  options.outdir = positional[1];
  options.dir = script_options.dir;
  options.snap_every = snap_every;
  // Without --limit the field keeps the default of JournalReplayOptions; copying it regardless
  // would impose the script run's default.
  if (limit_given) options.limit_seconds = script_options.limit_seconds;
  options.wav = script_options.wav;
  tools::ReplayResult result;
  try {
    result = tools::run_journal_replay(positional[0], options);
  } catch (const std::exception& e) {
    return failure(e.what());
  }
  for (const auto& warning : result.warnings) std::cerr << "replay: " << named << ": " << warning << "\n";
  // Prints whatever reason the run gives, where a script run prints only the time limit's.
  if (!result.reason.empty()) std::cerr << "replay: " << named << ": " << result.reason << "\n";
  return result.status;
}

}  // namespace

int main(int argc, char** argv) {
  if (auto status = cli::answer_standard_options(
          cli::arguments(argc, argv),
          {"replay", usage_text,
           "Runs GAME on the headless back end from the key script SCRIPT and writes screens.txt,\n"
           "tones.txt and PNG pictures into OUTDIR.\n"
           "  --dir DIR            run the game in DIR (default: the current directory)\n"
           "  --clock HH:MM:SS.hh  the time of day the game reads at the start\n"
           "  --limit SECONDS      stop after this much game time (exit status 3)\n"
           "  --wav FILE           also write the sound as a WAV file\n"
           "  --journal FILE       play back the journal a game wrote (GAME.journal) instead of a\n"
           "                       script: the game runs in OUTDIR on DIR's hole files and the board\n"
           "                       it began with; exit status 4 where the journal does not fit\n"
           "  --link LINK|FILE     play back a game's link (the page's \"Share this game\"), given as\n"
           "                       its text or a file holding it, as --journal plays a journal; a\n"
           "                       link that carries its hole files is played on those\n"
           "  --snap-every SECONDS with --journal or --link: a PNG snapshot every SECONDS of game time\n"
           "  --help, --version    print this help or the version\n"
           "Exit status: the game's, 2 for a command line or script it cannot use. See replay(1).\n"},
          std::cout)) {
    return *status;
  }
  std::vector<std::string> positional;
  tools::ReplayOptions options;
  std::optional<std::string> journal;
  bool is_link = false;
  std::optional<double> snap_every;
  // options.limit_seconds has a default, so its value alone cannot tell whether --limit was given.
  bool limit_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << usage_text;
      return 0;
    }
    // Only a leading "--" makes an option; other arguments, "-h" aside, count as names.
    if (arg.rfind("--", 0) == 0) {
      if (i + 1 >= argc) return usage(arg + " needs a value");
      const std::string value = argv[++i];
      if (arg == "--dir") {
        if (!std::filesystem::is_directory(value)) return failure("--dir: no directory " + value);
        options.dir = value;
      } else if (arg == "--clock") {
        try {
          // Called only for its exception: the parsed time is dropped and the text itself is
          // stored, so a bad clock is refused before the run.
          tools::parse_clock(value);
        } catch (const std::invalid_argument& e) {
          return usage(std::string("--clock: ") + e.what());
        }
        options.clock = value;
      } else if (arg == "--limit") {
        const auto seconds = seconds_of(value);
        if (!seconds) return usage("--limit needs a number of seconds from 0 to 1e9, not \"" + value + "\"");
        options.limit_seconds = *seconds;
        limit_given = true;
      } else if (arg == "--wav") {
        options.wav = value;
      } else if (arg == "--journal" || arg == "--link") {
        // One variable serves both options, so a second one of either kind is refused. Other
        // options may be repeated, and the last value wins.
        if (journal) return usage("--journal and --link go alone");
        journal = value;
        is_link = arg == "--link";
      } else if (arg == "--snap-every") {
        const auto seconds = seconds_of(value);
        // seconds_of accepts 0, which suits a limit but not an interval between snapshots.
        if (!seconds || *seconds <= 0)
          return usage("--snap-every needs a number of seconds above 0, not \"" + value + "\"");
        snap_every = *seconds;
      } else {
        return usage("unknown option " + arg);
      }
    } else {
      positional.push_back(arg);
    }
  }
  // Must come before the checks below, which would refuse --snap-every and a command line of two
  // names.
  if (journal) return replay_journal(positional, *journal, is_link, options, snap_every, limit_given);
  if (snap_every) return usage("--snap-every goes with --journal or --link");
  if (positional.size() != 3) return usage("needs GAME, SCRIPT and OUTDIR");
  const tools::GameEntry game = tools::game_by_name(positional[0]);
  if (game == nullptr) return usage("no game named \"" + positional[0] + "\" (minigolf or busjump)");
  const std::string& script_path = positional[1];
  try {
    options.script = tools::read_small_file(script_path, tools::longest_script_bytes, "the script");
  } catch (const std::exception& e) {
    return failure(e.what());
  }
  options.outdir = positional[2];

  tools::ReplayResult result;
  try {
    result = tools::run_replay(game, options);
  } catch (const tools::ScriptError& e) {
    return failure(script_path + ": " + e.what());
  } catch (const std::exception& e) {
    return failure(e.what());
  }
  for (const auto& warning : result.warnings) std::cerr << "replay: " << script_path << ": " << warning << "\n";
  // Both tests are needed: the status alone could be the game's own 3, and other reasons are not
  // printed here.
  if (result.status == time_limit_status && result.reason.rfind("time limit", 0) == 0) {
    std::cerr << "replay: " << result.reason << "\n";
  }
  return result.status;
}
