#include "platform/web/page_journal.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

#include "platform/headless/headless.h"
#include "platform/host_files.h"
#include "platform/journal/journal_file.h"
#include "platform/journal/journal_format.h"
#include "platform/journal/recorder.h"
#include "platform/journal/resume_folder.h"
#include "platform/journal/resumed_run.h"
#include "platform/web/page_playback.h"
#include "platform/web/web_page.h"
#include "platform/web/web_platform.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The game plays in the process's own folder, where the page has put the site's files.
const fs::path here = ".";

WebPlatform& the_page() {
  // Kept for the page's life: its test hook still shows the last picture after the game ends.
  static WebPlatform page;
  return page;
}

std::vector<fs::path> journal_names(const JournalledProgram& program) {
  return journal::journal_names(page_journal_folder, program.name);
}

// The first of the program's journal names that no other open page holds.
std::optional<std::size_t> free_slot(const JournalledProgram& program) {
  const std::size_t names = journal_names(program).size();
  for (std::size_t i = 0; i < names; ++i) {
    if (web_page::journal_free(i)) return i;
  }
  return std::nullopt;
}

struct Interrupted {
  std::size_t slot = 0;
  journal::Journal journal;
  fs::file_time_type written;
};

// The newest journal the page holds of a game that was played and not finished. One in which
// no key was ever pressed is a game that was never played: nothing is lost with it.
std::optional<Interrupted> interrupted_game(const JournalledProgram& program) {
  const auto names = journal_names(program);
  std::optional<Interrupted> newest;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::error_code error;
    if (!web_page::journal_free(i) || !fs::exists(names[i], error)) continue;
    Interrupted game{i, {}, fs::last_write_time(names[i], error)};
    try {
      game.journal = journal::parse(journal::read_file(names[i]));
    } catch (const std::exception& e) {
      host::write_error_line(names[i].filename().string() + " cannot be resumed: " + e.what());
      continue;
    }
    const auto& records = game.journal.records;
    const bool played = std::any_of(records.begin(), records.end(),
                                    [](const journal::Record& r) { return r.kind == journal::RecordKind::key; });
    if (game.journal.finished() || !played || game.journal.header.program != program.name) continue;
    if (!newest || game.written > newest->written) newest = std::move(game);
  }
  return newest;
}

int run_new(const JournalledProgram& program, std::optional<std::size_t> slot, const ProgramBody& body) {
  WebPlatform& page = the_page();
  if (!slot) {
    host::write_error_line("this game keeps no journal: every journal of the site is held by an open page");
    return body(page, {});
  }
  web_page::keep_journal(*slot);
  const journal::Header header{program.name, program.version, journal::folder_files(here, program.files)};
  std::unique_ptr<journal::Writer> writer;
  try {
    writer = journal::Writer::create(journal_names(program)[*slot], header);
  } catch (const std::runtime_error& e) {
    host::write_error_line(std::string("this game keeps no journal: ") + e.what());
    return body(page, {});
  }
  JournalRecorder journalled(page, *writer, program.files.kept);
  const int status = body(journalled, {});
  if (!journalled.stopped_by_host()) journalled.finish();
  return status;
}

// Replays `game` and goes on with it in the page; nothing when it cannot be resumed (said on
// standard error), and a new game is to start.
std::optional<int> resume(const JournalledProgram& program, Interrupted& game, const ProgramBody& body,
                          const FolderMove& move_folder) {
  const auto refuse = [&](const std::string& why) -> std::optional<int> {
    host::write_error_line("cannot resume the interrupted game: " + why + "; a new game starts");
    return std::nullopt;
  };
  journal::Journal& journal = game.journal;
  auto made = journal::replay_folder_for(here, program.files, journal.header);
  if (const auto* why = std::get_if<std::string>(&made)) return refuse(*why);
  const auto replay_folder = std::move(std::get<std::unique_ptr<journal::ResumeFolder>>(made));

  web_page::keep_journal(game.slot);
  const fs::path path = journal_names(program)[game.slot];
  auto held = journal::hold(path, false);
  if (!held) return refuse("another page holds its journal");
  HeadlessPlatform headless;
  constexpr Counts never = std::numeric_limits<Counts>::max();
  headless.set_script({}, never);
  headless.set_limit(never);
  const std::size_t whole_end = journal.whole_end;
  const auto open_live = [&](std::optional<std::size_t> cut_at) {
    LiveParts parts;
    parts.host = &the_page();
    // A torn last record goes, and so does an update the live game makes again.
    parts.writer = journal::Writer::append(std::move(*held), path, cut_at.value_or(whole_end));
    move_folder({});
    return parts;
  };
  ResumedRun run(headless, std::move(journal.records), program.files.kept, open_live,
                 [](const journal::Record& r) { return in_place(here, r); });
  const int status = body(run, replay_folder->path());
  if (!run.live()) {
    if (run.journal_stop()) return refuse(run.journal_stop()->reason);
    return refuse("the game had already ended");
  }
  if (!run.recorder().stopped_by_host()) run.recorder().finish();
  return status;
}

// Through the host's files: the library's file streams would bring the whole locale library
// into the page's code.
void write_bytes(const fs::path& path, std::string_view bytes) {
  auto file = host::open(path, {host::Access::write, host::Create::if_missing, host::Links::refuse});
  if (!file || !host::truncate(*file, 0) || !host::write_all(*file, bytes) || !file->close()) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

// The version the page's program names, for the page's links.
std::string page_version;

// What a link the page was opened with comes to: refused (said in the page) or played back,
// with the program's status; or, for "Play from here", the interrupted game of the page's own
// to resume, the journal up to that key.
struct LinkOutcome {
  int status = 1;
  std::optional<Interrupted> from_here;
};

[[clang::minsize, gnu::noinline]] LinkOutcome run_link(const JournalledProgram& program, const PlaybackRequest& request,
                                                       const ProgramBody& body) {
  const auto refuse = [](const std::string& sentence) {
    web_page::playback_refused(sentence);
    return LinkOutcome{};
  };
  if (!request.refused.empty()) return refuse(request.refused);
  if (request.build != program.version) {
    return refuse("This link was made by another build of the game (version " + request.build +
                  "), which may play it otherwise than this one (version " + program.version + ").");
  }
  journal::Journal journal;
  try {
    journal = journal::parse(request.journal);
  } catch (const journal::FormatError&) {
    return refuse("This link is damaged: the game it holds cannot be read.");
  }
  if (journal.header.program != program.name) {
    return refuse("This link holds a game of " + journal.header.program + ", not of " + program.name + ".");
  }
  for (const auto& name : request.carried) {
    if (!journal::among(program.files.checked, name)) {
      return refuse("This link carries a file, " + name + ", that is none of the game's hole files.");
    }
    write_bytes(here / name, journal::read_file(fs::path(page_playback_folder) / "holes" / name));
  }
  // Carried, they are the whole course the game had: the site's others are no part of it.
  if (!request.carried.empty()) {
    for (const auto& name : program.files.checked) {
      std::error_code error;
      if (!journal::among(request.carried, name)) fs::remove(here / name, error);
    }
  }
  auto made = journal::replay_folder_for(here, program.files, journal.header);
  if (const auto* why = std::get_if<std::string>(&made)) {
    return refuse(std::string(request.carried.empty()
                                  ? "This game was played on other hole files than this site's"
                                  : "The hole files this link carries are not those its game was played on") +
                  " (" + *why + "), so it cannot be played back.");
  }
  if (!request.live) {
    // Kept for the page's life, as the page is: the board the playback wrote stays readable.
    static std::unique_ptr<journal::ResumeFolder> folder;
    folder = std::move(std::get<std::unique_ptr<journal::ResumeFolder>>(made));
    return {play_back(the_page(), program, std::move(journal), folder->path(), request, body), {}};
  }
  made = std::string();
  const auto& records = journal.records;
  std::size_t cut = record_of_key(journal, request.at);
  if (cut == records.size() && journal.finished()) --cut;
  const std::size_t end = cut < records.size() ? records[cut].start : journal.whole_end;
  const auto slot = free_slot(program);
  if (!slot) return refuse("Every journal of this site is held by another open page: close one to play on from here.");
  const std::string bytes = request.journal.substr(0, end);
  write_bytes(journal_names(program)[*slot], bytes);
  return {1, Interrupted{*slot, journal::parse(bytes), {}}};
}

}  // namespace

int run_in_page(const JournalledProgram& program, const ProgramBody& body, const FolderMove& move_folder) {
  int status = 1;
  page_version = program.version;
  try {
    std::optional<std::size_t> slot = free_slot(program);
    std::optional<Interrupted> game;
    bool offer = true;
    if (auto request = playback_request()) {
      LinkOutcome link = run_link(program, *request, body);
      if (!link.from_here) {
        the_page().ended();
        return link.status;
      }
      // "Play from here" goes on as a resume the player has chosen already.
      game = std::move(link.from_here);
      offer = false;
    } else {
      game = interrupted_game(program);
    }
    std::optional<int> resumed;
    if (game && (!offer || web_page::offer_resume())) {
      resumed = resume(program, *game, body, move_folder);
      // A game that cannot be resumed leaves its place to the new one.
      slot = game->slot;
    }
    status = resumed ? *resumed : run_new(program, slot, body);
  } catch (const std::exception& e) {
    host::write_error_line(program.name + ": " + e.what());
  }
  the_page().ended();
  return status;
}

}  // namespace platform

// The version the page's links name.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cga_program_version() { return platform::page_version.c_str(); }
