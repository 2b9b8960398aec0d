/*
 * Replays a recorded game on the headless platform and collects its screens, tones, stop reason
 * and, on request, a WAV file. The journal is read from a file or a link, matched against the game
 * and its checked files, and the output folder is vetted before it is filled. The game's own entry
 * function then runs against a JournalReplayer wrapped around the headless host, while two sinks
 * append screen blocks to one shared string. The text outputs are written once the game has
 * returned.
 */
#include "tools/replay/replay_journal.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>

#include "cli/version.h"
#include "golf/course.h"
#include "golf/hall_of_fame.h"
#include "platform/crc32.h"
#include "platform/headless/headless.h"
#include "platform/journal/journal_file.h"
#include "platform/journal/journal_format.h"
#include "platform/journal/replayer.h"
#include "tools/replay/replay_core.h"
#include "tools/replay/replay_core_png.h"
#include "tools/replay/replay_core_screens.h"
#include "tools/replay/replay_core_wav.h"
#include "tools/replay/replay_games.h"

namespace tools {

// The first list holds the checked files, the second the kept ones. A game with empty lists has
// nothing to compare, copy or remove.
platform::journal::ProgramFiles journal_files(const std::string& game) {
  if (game == "minigolf") return {golf::hole_file_names(), {golf::fame_file_name}};
  return {};
}

namespace {

namespace fs = std::filesystem;

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Flushing here brings a failed write to light; left to the stream's destructor, it would go
  // unnoticed.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

platform::Counts counts_of(double seconds) {
  return static_cast<platform::Counts>(std::llround(seconds * static_cast<double>(platform::timer_hz)));
}

// The game's folder: the checked files of `dir` and the files the journal carries, as they were
// when the game began.
void prepare_folder(const platform::journal::ProgramFiles& files, const platform::journal::Journal& journal,
                    const fs::path& dir, const std::vector<platform::journal::LinkFile>& carried,
                    const fs::path& outdir) {
  fs::create_directories(outdir);
  // The link's files go first, so contents stored in the journal win if both have the same name.
  for (const auto& file : carried) write_bytes(outdir / file.name, file.bytes);
  for (const auto& file : journal.header.files) {
    if (file.contents) {
      write_bytes(outdir / file.name, *file.contents);
    } else if (carried.empty() && platform::journal::among(files.checked, file.name)) {
      // Reached only when no link brought files. Overwriting lets a second replay use the same
      // folder.
      fs::copy_file(dir / file.name, outdir / file.name, fs::copy_options::overwrite_existing);
    }
  }
  for (const auto& name : files.kept) {
    const bool kept_whole = std::any_of(journal.header.files.begin(), journal.header.files.end(),
                                        [&](const auto& f) { return f.name == name && f.contents; });
    // A board left by an earlier replay would otherwise show up in a game whose journal holds
    // none. Removing a file that is not there is no error.
    if (!kept_whole) fs::remove(outdir / name);
  }
}

bool same_folder(const fs::path& a, const fs::path& b) {
  // With an error code, a folder that does not exist yet counts as different instead of throwing.
  // The comparison is of the folders themselves, so another spelling or a symbolic link to the
  // same place still matches.
  std::error_code error;
  return fs::equivalent(a, b, error);
}

// Why `outdir` must not take the replay's files: it is a game's folder (the journal's, the hole
// files', or one holding a board that no replay wrote), whose hall of fame the replay would
// overwrite. Empty when it may.
std::string unfit_outdir(const platform::journal::ProgramFiles& files, const fs::path& outdir,
                         const fs::path& journal_folder, const fs::path& dir) {
  if (same_folder(outdir, journal_folder)) return "it is the folder the journal came from";
  if (same_folder(outdir, dir)) return "it is the folder the hole files are read from";
  std::error_code error;
  if (!fs::exists(outdir, error)) return "";
  // run_journal_replay writes screens.txt at its end, so its presence marks a folder that a replay
  // has used and whose board may be replaced.
  const bool replayed_before = fs::exists(outdir / "screens.txt", error);
  for (const auto& name : files.kept) {
    const auto board = platform::journal::find_in(outdir, name);
    if (!board) continue;
    // Tested before the marker: a linked board is refused even in a folder used by an earlier
    // replay, since writing to it would change the file it points to.
    if (fs::is_symlink(*board, error)) return "its " + board->filename().string() + " is a link to a shared board";
    if (!replayed_before) return "it holds a hall of fame, " + board->filename().string();
  }
  return "";
}

// The checked files as a link carries them.
std::vector<platform::journal::FolderFile> carried_files(const std::vector<platform::journal::LinkFile>& carried) {
  std::vector<platform::journal::FolderFile> files;
  // Size and checksum are worked out from the link's bytes, giving the same kind of list that
  // folder_files makes from a folder.
  for (const auto& file : carried) files.push_back({file.name, file.bytes.size(), platform::crc32(file.bytes), {}});
  return files;
}

}  // namespace

// The order matters: the journal, its game, the checked files and the output folder can each
// refuse the replay, and all four are tested before prepare_folder writes anything.
ReplayResult run_journal_replay(const std::string& game, const JournalReplayOptions& options) {
  const GameEntry entry = game_by_name(game);
  if (entry == nullptr) throw std::runtime_error("no game named \"" + game + "\" (minigolf or busjump)");
  // A link given as its text has no file to name.
  const std::string named = options.link && options.journal == "." ? "the link" : options.journal.string();
  platform::journal::Journal journal;
  // Empty for a journal file and for a link without hole files. That emptiness decides below
  // whether the checked files come from the link or from options.dir.
  const std::vector<platform::journal::LinkFile> carried =
      options.link ? options.link->holes : std::vector<platform::journal::LinkFile>{};
  try {
    journal =
        platform::journal::parse(options.link ? options.link->journal : platform::journal::read_file(options.journal));
  } catch (const std::exception& e) {
    throw std::runtime_error("cannot replay " + named + ": " + e.what());
  }
  if (journal.header.program != game) {
    throw std::runtime_error(named + " is a journal of " + journal.header.program + ", not of " + game);
  }
  const platform::journal::ProgramFiles files = journal_files(game);
  const auto mismatch = platform::journal::checked_files_mismatch(
      journal.header.files,
      carried.empty() ? platform::journal::folder_files(options.dir, {files.checked, {}}) : carried_files(carried),
      files);
  if (!mismatch.empty()) throw std::runtime_error("cannot replay " + named + ": " + mismatch);
  ReplayResult result;
  // A link's build is looked at before the journal's version, so at most one version warning is
  // given. Neither stops the replay.
  if (options.link && options.link->build != cli::package_version) {
    result.warnings.push_back("the link was made by version " + options.link->build + ", replayed with version " +
                              cli::package_version);
  } else if (journal.header.version != cli::package_version) {
    result.warnings.push_back("written by version " + journal.header.version + ", replayed with version " +
                              cli::package_version);
  }
  if (!journal.finished())
    result.warnings.push_back("the game was interrupted: the replay ends where the journal does");

  const fs::path outdir = fs::absolute(options.outdir);
  if (const auto why =
          unfit_outdir(files, outdir, fs::absolute(options.journal).parent_path(), fs::absolute(options.dir));
      !why.empty()) {
    throw std::runtime_error("the replay of " + named + " writes nothing into " + options.outdir.string() + ": " + why +
                             "; give it a folder of its own");
  }
  prepare_folder(files, journal, fs::absolute(options.dir), carried, outdir);
  // Made absolute before the game runs, so the place does not depend on the current folder when
  // the sound is written at the end.
  const std::optional<fs::path> wav = options.wav ? std::optional(fs::absolute(*options.wav)) : std::nullopt;

  // Written as a negation so that NaN is refused too: every ordered comparison with it is false,
  // and "< 0" would let it through.
  if (!(options.limit_seconds >= 0) || options.limit_seconds > longest_limit_seconds) {
    throw std::invalid_argument("the time limit must be a number of seconds from 0 to 1e9");
  }
  const platform::Counts limit = counts_of(options.limit_seconds);
  std::vector<platform::HeadlessPlatform::ScriptEvent> snaps;
  if (options.snap_every) {
    // At least one count, because an interval that rounds to 0 would never move the loop forward.
    const platform::Counts every = std::max<platform::Counts>(counts_of(*options.snap_every), 1);
    constexpr int most_snaps = 100000;
    // The limit itself gets no snapshot. With a limit of 10 seconds and one every 3, they fall at
    // 3, 6 and 9 as snap1 to snap3.
    for (platform::Counts at = every; at < limit && snaps.size() < most_snaps; at += every) {
      snaps.push_back({at, std::nullopt, "snap" + std::to_string(snaps.size() + 1)});
    }
  }
  auto host = std::make_unique<platform::HeadlessPlatform>();
  // This script holds only snapshots, without keys; the recorded input comes from the journal's
  // records through the replayer.
  host->set_script(std::move(snaps), limit);
  host->set_limit(limit);
  std::string screens;
  host->set_block_sink([&](const std::string& label, platform::Counts at, const platform::Frame& frame) {
    screens += screen_block(label, at, frame);
    // A label without a space doubles as the picture's file name; one with a space appears only in
    // the text.
    if (label.find(' ') == std::string::npos) write_png(outdir / (label + ".png"), frame);
  });
  platform::JournalReplayer replay(*host, std::move(journal.records), files.kept);
  int waits = 0;
  // These blocks go straight into the same string, in order with the snapshots, and make no PNG.
  replay.set_wait_sink(
      [&] { screens += screen_block("wait " + std::to_string(++waits), host->now(), host->last_frame()); });
  result.status = entry(replay, outdir);
  // Comes before screens is moved into the result, so a block that reaches the sink during this
  // call is still included.
  host->take_end_block();
  // A stop reported by the replayer takes precedence over one from the host; if neither stopped
  // the run, reason keeps its initial value.
  if (replay.journal_stop()) {
    result.reason = replay.journal_stop()->reason;
  } else if (host->last_stop()) {
    result.reason = host->last_stop()->reason;
  }
  result.screens = std::move(screens);
  result.tones = tones_text(host->tones());
  result.game_seconds = static_cast<double>(host->now()) / static_cast<double>(platform::timer_hz);
  write_bytes(outdir / "screens.txt", result.screens);
  write_bytes(outdir / "tones.txt", result.tones);
  if (wav) write_wav(*wav, host->tones(), host->now());
  return result;
}

}  // namespace tools
