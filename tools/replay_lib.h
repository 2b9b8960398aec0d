#pragma once
// Runs a game on the headless back end from a key script: the engine of the `replay` tool and
// of the game tests.
#include <filesystem>
#include <optional>
#include <string>

namespace tools {

struct ReplayOptions {
  std::string game;                          // "minigolf" or "busjump"
  std::string script;                        // the script's text
  std::filesystem::path dir = ".";           // the game's current directory
  std::string clock = "12:00:00.00";         // time of day at the start
  double limit_seconds = 3600;               // game time after which the run stops (status 3)
  std::optional<std::filesystem::path> outdir;  // where screens.txt, tones.txt and PNGs go
  std::optional<std::filesystem::path> wav;     // render the sound into this file
};

struct ReplayResult {
  int status = 0;       // the game's exit status; 3 when the time limit stopped it
  std::string reason;   // why the run ended, when a back end stopped it
  std::string screens;  // the text of screens.txt
  std::string tones;    // the text of tones.txt
  double game_seconds = 0;  // virtual time at the end
};

// Throws std::invalid_argument for a script line it cannot read or an unknown game.
ReplayResult run_replay(const ReplayOptions& options);

}  // namespace tools
