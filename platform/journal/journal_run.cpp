#include "platform/journal/journal_run.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include "platform/crc32.h"
#include "platform/host_files.h"
#include "platform/headless/headless.h"
#include "platform/journal/journal_file.h"
#include "platform/journal/journal_format.h"
#include "platform/journal/recorder.h"
#include "platform/journal/replayer.h"
#include "platform/journal/resume_folder.h"
#include "platform/journal/resumed_run.h"
#include "platform/window/sdl_platform.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The folder to list: the process's own when the program's is empty.
fs::path listed(const fs::path& folder) { return folder.empty() ? fs::path(".") : folder; }

// A new journal of its own for this game: the first of the program's journal names that no
// game running beside it holds.
std::unique_ptr<journal::Writer> new_journal(const JournalledProgram& program, const fs::path& folder,
                                             const journal::Header& header) {
  for (const fs::path& path : journal::journal_names(folder, program.name)) {
    if (auto held = journal::hold(path, true)) return journal::Writer::create(std::move(*held), path, header);
  }
  throw std::runtime_error("every journal name of the folder is held by a game still running");
}

int run_new(const JournalledProgram& program, const fs::path& folder, const ProgramBody& body) {
  SdlPlatform window(program.window_title);
  const journal::Header header{program.name, program.version, journal::folder_files(listed(folder), program.files)};
  std::unique_ptr<journal::Writer> writer;
  try {
    writer = new_journal(program, folder, header);
  } catch (const std::runtime_error& e) {
    // A journal that cannot be kept costs only the journal: the game is played, not resumable.
    host::write_error_line(program.name + ": this game keeps no journal: " + e.what());
    return body(window, folder);
  }
  JournalRecorder journalled(window, *writer, program.files.kept);
  const int status = body(journalled, folder);
  if (!journalled.stopped_by_host()) journalled.finish();
  return status;
}

int refuse(const JournalledProgram& program, const fs::path& path, const std::string& why) {
  host::write_error_line(program.name + ": cannot resume the game in " + path.string() + ": " + why);
  return 1;
}

// A journal of the folder that no running game holds, held now by this one.
struct Candidate {
  fs::path path;
  host::File file;  // held, so that no other game resumes it meanwhile
  std::optional<journal::Journal> journal;
  std::string error;  // why it cannot be read, when it cannot
  fs::file_time_type written;
};

// The journal to resume: the newest unfinished one; else the newest that cannot be read, to be
// refused; else nothing (every journal finished, or none).
std::optional<Candidate> journal_to_resume(const JournalledProgram& program, const fs::path& folder) {
  std::vector<Candidate> found;
  for (const fs::path& path : journal::journal_names(folder, program.name)) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(path, error))) continue;
    Candidate c;
    c.path = path;
    c.written = fs::last_write_time(path, error);
    try {
      auto held = journal::hold(path, false);
      if (!held) continue;  // the journal of a game running now
      c.file = std::move(*held);
      c.journal = journal::parse(journal::read_held(c.file, path));
    } catch (const std::exception& e) {
      c.error = e.what();
    }
    found.push_back(std::move(c));
  }
  const auto newest = [&](const auto& wanted) -> std::optional<Candidate> {
    Candidate* best = nullptr;
    for (Candidate& c : found) {
      if (wanted(c) && (best == nullptr || c.written > best->written)) best = &c;
    }
    if (best == nullptr) return std::nullopt;
    return std::move(*best);
  };
  if (auto c = newest([](const Candidate& k) { return k.journal && !k.journal->finished(); })) return c;
  if (auto c = newest([](const Candidate& k) { return !k.journal.has_value(); })) return c;
  if (auto c = newest([](const Candidate&) { return true; })) return c;
  return std::nullopt;
}

}  // namespace

int run_journalled(const JournalledProgram& program, const fs::path& folder, bool resume, const ProgramBody& body,
                   const FolderMove& move_folder) {
  if (!resume) return run_new(program, folder, body);
  auto chosen = journal_to_resume(program, folder);
  if (!chosen) {
    host::write_error_line(program.name + ": no unfinished game to resume; a new game starts");
    return run_new(program, folder, body);
  }
  const fs::path path = chosen->path;
  if (!chosen->journal) return refuse(program, path, chosen->error);
  journal::Journal journal = std::move(*chosen->journal);
  if (journal.finished()) {
    host::write_error_line(program.name + ": the last game ended normally, nothing to resume; a new game starts");
    chosen.reset();  // its name is free for the new game's journal
    return run_new(program, folder, body);
  }
  if (path != journal::journal_names(folder, program.name).front()) {
    host::write_error_line(program.name + ": resuming the game kept in " + path.string());
  }
  if (journal.torn) {
    host::write_error_line(program.name + ": the last record of " + path.string() +
                           " was never finished; the game resumes from the one before it, at byte " +
                           std::to_string(journal.whole_end));
  }
  if (journal.header.program != program.name) {
    return refuse(program, path, "it is the journal of " + journal.header.program + ", not of " + program.name);
  }
  auto made = journal::replay_folder_for(folder, program.files, journal.header);
  if (const auto* why = std::get_if<std::string>(&made)) return refuse(program, path, *why);
  const auto replay_folder = std::move(std::get<std::unique_ptr<journal::ResumeFolder>>(made));
  if (journal.header.version != program.version) {
    host::write_error_line(program.name + ": the journal was written by version " + journal.header.version +
                           "; resuming it with version " + program.version);
  }

  HeadlessPlatform headless;
  constexpr Counts never = std::numeric_limits<Counts>::max();
  headless.set_script({}, never);
  headless.set_limit(never);
  const std::size_t whole_end = journal.whole_end;
  const auto open_live = [&](std::optional<std::size_t> cut_at) {
    LiveParts parts;
    parts.owned = std::make_unique<SdlPlatform>(program.window_title);
    parts.host = parts.owned.get();
    // A torn last record goes, and so does an update the live game makes again.
    parts.writer = journal::Writer::append(std::move(chosen->file), path, cut_at.value_or(whole_end));
    move_folder(folder);
    return parts;
  };
  ResumedRun run(headless, std::move(journal.records), program.files.kept, open_live,
                 [&](const journal::Record& r) { return in_place(listed(folder), r); });
  const int status = body(run, replay_folder->path());
  if (!run.live()) {
    if (run.journal_stop()) return refuse(program, path, run.journal_stop()->reason);
    host::write_error_line(program.name + ": the game in " + path.string() + " had already ended");
    return status;
  }
  if (!run.recorder().stopped_by_host()) run.recorder().finish();
  return status;
}

}  // namespace platform
