#pragma once
// Replays a game's journal (a real game as it was played) on the headless back end, in a
// folder of its own: the same screens, tones and board as the game that wrote it.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/journal/journal_file.h"
#include "platform/journal/journal_link.h"
#include "tools/replay/replay_core.h"

namespace tools {

struct JournalReplayOptions {
  std::filesystem::path journal;                 // the journal file, or the file the link came from
  std::optional<platform::journal::Link> link;   // a game's link in place of the journal file
  std::filesystem::path outdir;                  // the game's folder for the replay, and the outputs
  std::filesystem::path dir = ".";               // where the hole files come from
  std::optional<double> snap_every;              // seconds of game time between snapshots
  double limit_seconds = longest_limit_seconds;  // game time after which the run stops (status 3)
  std::optional<std::filesystem::path> wav;
};

// The files of its folder `game` names to its journal, as its program does: minigolf checks its
// hole files and keeps its board whole; busjump names none.
platform::journal::ProgramFiles journal_files(const std::string& game);

// Runs `game` ("minigolf" or "busjump") on the journal. Throws std::runtime_error, with the reason,
// for a journal that cannot be read, is another game's, or was written with other checked files
// than those in `dir` (before anything is written). A link that carries its hole files is
// replayed on those, and `dir` is not read. A journal the program stops following ends
// the run with journal_divergence_status and the place in `reason`.
ReplayResult run_journal_replay(const std::string& game, const JournalReplayOptions& options);

}  // namespace tools
