#pragma once
// Runs a game on the headless back end from a key script: the engine of the `replay` tool and
// of the game tests.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tools {

// A whole program on a back end, with the folder it sees as its current directory.
using GameEntry = int (*)(platform::Platform&, const std::filesystem::path&);

// The longest time limit a run takes, in seconds of game time.
inline constexpr double longest_limit_seconds = 1e9;

struct ReplayOptions {
  std::string script;                           // the script's text
  std::filesystem::path dir = ".";              // the folder the game sees as its current directory
  std::string clock = "12:00:00.00";            // time of day at the start, HH:MM:SS.hh
  double limit_seconds = 3600;                  // game time after which the run stops (status 3)
  std::optional<std::filesystem::path> outdir;  // where screens.txt, tones.txt and PNGs go
  std::optional<std::filesystem::path> wav;     // render the sound into this file
};

struct ReplayResult {
  int status = 0;                     // the game's exit status; 3 when the time limit stopped it
  std::string reason;                 // why the run ended, when the back end stopped it
  std::string screens;                // the text of screens.txt
  std::string tones;                  // the text of tones.txt
  double game_seconds = 0;            // virtual time at the end
  std::vector<std::string> warnings;  // about the script, for the user
};

// Runs `entry`. Throws ScriptError for a script line it cannot read, and
// std::invalid_argument for a bad clock text or time limit.
ReplayResult run_replay(GameEntry entry, const ReplayOptions& options);

}  // namespace tools
