#include "platform/journal/journal_run.h"

#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/crc32.h"
#include "platform/headless/headless.h"
#include "platform/journal/journal.h"
#include "platform/journal/journal_file.h"
#include "platform/journal/journal_format.h"
#include "platform/journal/resume_folder.h"
#include "platform/window/sdl_platform.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The folder to list: the process's own when the program's is empty.
fs::path listed(const fs::path& folder) { return folder.empty() ? fs::path(".") : folder; }

fs::path journal_path(const JournalledProgram& program, const fs::path& folder) {
  return folder / (program.name + ".journal");
}

int run_new(const JournalledProgram& program, const fs::path& folder, const ProgramBody& body) {
  SdlPlatform window(program.window_title);
  const journal::Header header{program.name, program.version,
                               journal::folder_files(listed(folder), program.kept_files)};
  std::unique_ptr<journal::Writer> writer;
  try {
    writer = journal::Writer::create(journal_path(program, folder), header);
  } catch (const std::runtime_error& e) {
    // A folder the game cannot write to still lets it be played, only not resumed.
    std::cerr << program.name << ": " << e.what() << "; the game is played without a journal\n";
    return body(window, folder);
  }
  JournalPlatform journalled(window, *writer, program.kept_files);
  const int status = body(journalled, folder);
  if (!journalled.stopped_by_host()) journalled.finish();
  return status;
}

// Whether the player's folder holds, as `name`, the new text a `replacing` record describes.
bool in_place(const fs::path& folder, const journal::Record& replacing) {
  const auto found = journal::find_in(listed(folder), replacing.name);
  if (!found) return false;
  try {
    const std::string bytes = journal::read_file(*found);
    return bytes.size() == replacing.size && crc32(bytes) == replacing.crc;
  } catch (const std::runtime_error&) {
    return false;
  }
}

int refuse(const JournalledProgram& program, const fs::path& folder, const std::string& why) {
  std::cerr << program.name << ": cannot resume the game in " << journal_path(program, folder).string() << ": " << why
            << '\n';
  return 1;
}

}  // namespace

int run_journalled(const JournalledProgram& program, const fs::path& folder, bool resume, const ProgramBody& body,
                   const FolderMove& move_folder) {
  if (!resume) return run_new(program, folder, body);
  const fs::path path = journal_path(program, folder);
  std::error_code error;
  if (!fs::exists(fs::symlink_status(path, error))) {
    std::cerr << program.name << ": no unfinished game to resume; a new game starts\n";
    return run_new(program, folder, body);
  }
  journal::Journal journal;
  try {
    journal = journal::parse(journal::read_file(path));
  } catch (const std::exception& e) {
    return refuse(program, folder, e.what());
  }
  if (journal.torn) {
    std::cerr << program.name << ": the last record of " << path.string()
              << " was never finished; the game resumes from the one before it, at byte " << journal.whole_end << '\n';
  }
  if (journal.header.program != program.name) {
    return refuse(program, folder, "it is the journal of " + journal.header.program + ", not of " + program.name);
  }
  if (journal.finished()) {
    std::cerr << program.name << ": the last game ended normally, nothing to resume; a new game starts\n";
    return run_new(program, folder, body);
  }
  const auto found = journal::folder_files(listed(folder), program.kept_files);
  if (const auto why = journal::hole_files_mismatch(journal.header.files, found); !why.empty()) {
    return refuse(program, folder, why);
  }
  if (journal.header.version != program.version) {
    std::cerr << program.name << ": the journal was written by version " << journal.header.version
              << "; resuming it with version " << program.version << '\n';
  }

  std::vector<std::string> holes;
  for (const auto& f : found) {
    if (journal::is_hole_file(f.name)) holes.push_back(f.name);
  }
  std::optional<journal::ResumeFolder> replay_folder;
  try {
    replay_folder.emplace(folder, holes, journal.header);
  } catch (const std::runtime_error& e) {
    return refuse(program, folder, e.what());
  }
  // The hole files may have changed between the check and the copy.
  if (const auto why =
          journal::hole_files_mismatch(journal.header.files, journal::folder_files(replay_folder->path(), {}));
      !why.empty()) {
    return refuse(program, folder, why);
  }

  HeadlessPlatform headless;
  constexpr Counts never = std::numeric_limits<Counts>::max();
  headless.set_script({}, never);
  headless.set_limit(never);
  std::unique_ptr<SdlPlatform> window;
  std::unique_ptr<journal::Writer> writer;
  const std::size_t whole_end = journal.whole_end;
  const auto go_live = [&](JournalPlatform::Handover, std::optional<std::size_t> cut_at) {
    window = std::make_unique<SdlPlatform>(program.window_title);
    // A torn last record goes, and so does an update the live game makes again.
    writer = journal::Writer::append(path, cut_at.value_or(whole_end));
    move_folder(folder);
    return JournalPlatform::Live{window.get(), writer.get()};
  };
  JournalPlatform journalled(headless, std::move(journal.records), program.kept_files, go_live,
                             [&](const journal::Record& r) { return in_place(folder, r); });
  const int status = body(journalled, replay_folder->path());
  if (!journalled.live()) {
    if (journalled.journal_stop()) return refuse(program, folder, journalled.journal_stop()->reason);
    std::cerr << program.name << ": the game in " << path.string() << " had already ended\n";
    return status;
  }
  if (!journalled.stopped_by_host()) journalled.finish();
  return status;
}

}  // namespace platform
