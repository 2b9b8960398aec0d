/*
 * Plays a game with a journal on disk, so that an interrupted run can be taken up again. A new run
 * opens the window and lets the program body play through a journalling platform around it. A
 * resumed run first checks the journal against the program and its folder, then runs the body from
 * the start over a headless platform, opening window and writer only at the hand-over. With
 * nothing to resume, a new run starts instead.
 */
#include "platform/journal_run.h"

#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <stdexcept>

#include "platform/headless.h"
#include "platform/journal.h"
#include "platform/journal_file.h"
#include "platform/journal_format.h"
#include "platform/sdl_platform.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

fs::path journal_path(const JournalledProgram& program) { return fs::path(program.name + ".journal"); }

int run_new(const JournalledProgram& program, const std::function<int(Platform&)>& body) {
  SdlPlatform window(program.window_title);
  // The kept files are listed before the body runs, because a later resume compares this header
  // with the files it finds.
  const journal::Header header{program.name, program.version, journal::folder_files(".", program.kept_files)};
  std::unique_ptr<journal::Writer> writer;
  try {
    writer = journal::Writer::create(journal_path(program), header);
  } catch (const std::runtime_error& e) {
    // A folder the game cannot write to still lets it be played, only not resumed.
    std::cerr << program.name << ": " << e.what() << "; the game is played without a journal\n";
    return body(window);
  }
  JournalPlatform journalled(window, *writer);
  const int status = body(journalled);
  // A run the host stopped does not get this call, so a later resume can still take it up.
  if (!journalled.stopped_by_host()) journalled.finish();
  return status;
}

int refuse(const JournalledProgram& program, const std::string& why) {
  std::cerr << program.name << ": cannot resume the game in " << journal_path(program).string() << ": " << why << '\n';
  return 1;
}

}  // namespace

int run_journalled(const JournalledProgram& program, bool resume, const std::function<int(Platform&)>& body) {
  if (!resume) return run_new(program, body);
  const fs::path path = journal_path(program);
  std::error_code error;
  // symlink_status does not follow links, so a link whose target is gone counts as present and
  // goes on to the read below, not to a new game.
  if (!fs::exists(fs::symlink_status(path, error))) {
    std::cerr << program.name << ": no unfinished game to resume; a new game starts\n";
    return run_new(program, body);
  }
  journal::Journal journal;
  try {
    journal = journal::parse(journal::read_file(path));
  } catch (const std::exception& e) {
    return refuse(program, e.what());
  }
  if (journal.header.program != program.name) {
    return refuse(program, "it is the journal of " + journal.header.program + ", not of " + program.name);
  }
  if (journal.finished()) {
    std::cerr << program.name << ": the last game ended normally, nothing to resume; a new game starts\n";
    return run_new(program, body);
  }
  if (const auto why = journal::hole_files_mismatch(journal.header.files, journal::folder_files(".", program.kept_files));
      !why.empty()) {
    return refuse(program, why);
  }
  if (journal.header.version != program.version) {
    std::cerr << program.name << ": the journal was written by version " << journal.header.version
              << "; resuming it with version " << program.version << '\n';
  }

  HeadlessPlatform headless;
  constexpr Counts never = std::numeric_limits<Counts>::max();
  headless.set_script({}, never);
  headless.set_limit(never);
  // Both stay null until the callback below fills them; declared before journalled, they outlive
  // the object that gets raw pointers to them.
  std::unique_ptr<SdlPlatform> window;
  std::unique_ptr<journal::Writer> writer;
  JournalPlatform journalled(headless, std::move(journal.records), [&] {
    window = std::make_unique<SdlPlatform>(program.window_title);
    writer = journal::Writer::append(path);
    return JournalPlatform::Live{window.get(), writer.get()};
  });
  const int status = body(journalled);
  // Without a hand-over there is no writer to finish: a replay that stopped with a reason gives
  // exit status 1, a body that ran to its end gives its own.
  if (!journalled.live()) {
    if (journalled.journal_stop()) return refuse(program, journalled.journal_stop()->reason);
    std::cerr << program.name << ": the game in " << path.string() << " had already ended\n";
    return status;
  }
  if (!journalled.stopped_by_host()) journalled.finish();
  return status;
}

}  // namespace platform
