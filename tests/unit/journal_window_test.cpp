// Whole games of minigolf played in the window back end (SDL's dummy drivers), keys pressed at
// random real moments: the journal they leave replays headless to the same board and the same
// last picture, and a game killed in the middle of a hole and resumed ends as one never
// interrupted.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "golf/flow.h"
#include "platform/journal/journal_file.h"
#include "platform/journal/journal_format.h"
#include "platform/journal/journal_run.h"
#include "platform/journal/recorder.h"
#include "platform/window/sdl_platform.h"
#include "services/session.h"
#include "support/journal_driver.h"
#include "support/test_support.h"
#include "tools/replay/replay_core.h"
#include "tools/replay/replay_core_png.h"
#include "tools/replay/replay_journal.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

// The game's clock runs this much faster than the host's, so that 18 hole pauses take a second.
constexpr Counts fast = 40;

// Two players on 18 holes that each go in with one stroke of "1": the title, no sound, course 1,
// the names, then per hole a stroke each and a key for the score card; the hall of fame and "N".
std::string whole_game_keys() {
  std::string keys = " N\n1\n2\nANN\nBOB\n";
  for (int hole = 1; hole <= 18; ++hole) keys += "11 ";
  return keys + " N\n";
}

JournalledProgram minigolf() { return {"minigolf", "test", "Minigolf", tools::journal_files("minigolf")}; }

class JournalWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  void SetUp() override { put_holes(dir_.path()); }

  static void put_holes(const fs::path& folder) {
    const std::string ace = test_support::read_file(fs::path(TEST_SOURCE_DIR) / "fixtures/golf/ace.dat");
    for (int n = 1; n <= 18; ++n) test_support::write_file(folder / ("HOLE" + std::to_string(n) + ".DAT"), ace);
  }

  // Plays `keys` in a window with a journal in `folder`, as minigolf does; returns the last picture.
  static Frame play_in_window(const std::string& keys, const fs::path& folder) {
    SdlPlatform window("Minigolf");
    Driver driver(window, fast);
    const journal::Header header{"minigolf", "test", journal::folder_files(folder, minigolf().files)};
    auto writer = journal::Writer::create(folder / "minigolf.journal", header);
    JournalRecorder journalled(driver, *writer, {"ZARIZ18.DAT"});
    driver.start_typing(keys);
    EXPECT_EQ(golf::minigolf_main(journalled, folder), 0);
    if (!journalled.stopped_by_host()) journalled.finish();
    return driver.last_frame();
  }

  using Driver = journal_test::Driver;
  fs::path in_dir(const std::string& name) const { return dir_.path() / name; }

  test_support::ScratchDir dir_;
};

std::string png_of(const Frame& frame, const fs::path& where) {
  tools::write_png(where, frame);
  return test_support::read_file(where);
}

TEST_F(JournalWindow, AWholeGamesJournalReplaysToTheSameBoardAndLastPicture) {
  const Frame last = play_in_window(whole_game_keys(), dir_.path());
  const std::string board = test_support::read_file(in_dir("ZARIZ18.DAT"));
  ASSERT_NE(board.find("BOB,-18"), std::string::npos) << board;

  const auto journal = journal::parse(journal::read_file(in_dir("minigolf.journal")));
  EXPECT_TRUE(journal.finished());
  tools::JournalReplayOptions options;
  options.journal = in_dir("minigolf.journal");
  options.dir = dir_.path();
  options.outdir = dir_.path() / "replayed";
  const auto result = tools::run_journal_replay("minigolf", options);
  EXPECT_EQ(result.status, 0) << result.reason;
  EXPECT_EQ(test_support::read_file(options.outdir / "ZARIZ18.DAT"), board);
  EXPECT_EQ(test_support::read_file(options.outdir / "end.png"), png_of(last, dir_.path() / "live.png"));
}

// The game runs in a child process, which is killed once the journal holds ANN's stroke on the
// last hole: the ball is rolling or the hole pause runs, BOB has yet to play.
TEST_F(JournalWindow, AGameKilledInAHoleAndResumedEndsAsIfNeverStopped) {
  const std::string keys = whole_game_keys();
  const std::size_t ann_on_18 = keys.size() - 6;  // then BOB's "1", " ", " N\n"
  ASSERT_EQ(keys.substr(ann_on_18, 3), "11 ");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    play_in_window(keys.substr(0, ann_on_18 + 1), dir_.path());
    // The player has stopped typing: the game waits for BOB until it is killed.
    _exit(0);
  }
  const auto give_up = std::chrono::steady_clock::now() + journal_test::generous_wait;
  std::size_t keys_recorded = 0;
  while (keys_recorded < ann_on_18 + 1 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // polling the file the child writes
    try {
      const auto j = journal::parse(journal::read_file(in_dir("minigolf.journal")));
      keys_recorded = static_cast<std::size_t>(std::count_if(
          j.records.begin(), j.records.end(), [](const auto& r) { return r.kind == journal::RecordKind::key; }));
    } catch (const std::exception&) {
      // Not written yet.
    }
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ASSERT_EQ(keys_recorded, ann_on_18 + 1);
  ASSERT_FALSE(fs::exists(in_dir("ZARIZ18.DAT")));

  services::ProgramRunner runner;
  bool live = false;  // from the move into the player's folder, which the hand-over makes
  const int status = run_journalled(
      minigolf(), dir_.path(), true,
      [&](Platform& host, const fs::path& folder) {
        Driver driver(host, 1, [&] { return live; });
        driver.start_typing(keys.substr(ann_on_18 + 1));
        return golf::run_minigolf(driver, folder, runner);
      },
      [&](const fs::path& moved) {
        live = true;
        services::move_program_folder(runner, moved);
      });
  EXPECT_EQ(status, 0);
  const std::string resumed_board = test_support::read_file(in_dir("ZARIZ18.DAT"));
  EXPECT_TRUE(journal::parse(journal::read_file(in_dir("minigolf.journal"))).finished());

  // The same game never interrupted, in a folder of its own.
  const test_support::ScratchDir uninterrupted;
  put_holes(uninterrupted.path());
  play_in_window(keys, uninterrupted.path());
  EXPECT_EQ(test_support::read_file(uninterrupted.path() / "ZARIZ18.DAT"), resumed_board);
}

}  // namespace
