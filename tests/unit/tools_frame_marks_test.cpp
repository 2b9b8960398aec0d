// Whole games on a back end that keeps its own copy of the picture, as the window does: at
// every picture handed over, the copy, which takes only the rows the services marked changed,
// shows exactly what the game's frame shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/headless/headless.h"
#include "support/frame_copy_check.h"
#include "support/test_support.h"
#include "support/watching_platform.h"
#include "tools/replay/replay_core_script.h"
#include "tools/replay/replay_games.h"

namespace {

namespace fs = std::filesystem;

TEST(FrameMarks, EveryPictureOfWholeGamesReachesACopyThatTakesOnlyMarkedRows) {
  struct Run {
    const char* game;
    const char* script;  // in tests/replay
  };
  // A whole course (the title, the holes, scrolling score cards, the hall of fame) and a
  // whole ride with its crash and win screens.
  for (const Run run : {Run{"minigolf", "minigolf_course1.txt"}, Run{"busjump", "busjump_win.txt"}}) {
    SCOPED_TRACE(run.script);
    test_support::ScratchDir dir;
    for (const auto& entry : fs::directory_iterator(DATA_DIR)) {
      fs::copy_file(entry.path(), dir.path() / entry.path().filename());
    }
    const tools::Script script =
        tools::parse_script(test_support::read_file(fs::path(TEST_SOURCE_DIR) / "replay" / run.script));
    platform::HeadlessPlatform headless;
    headless.set_script(script.events, script.end);
    test_support::FrameCopyCheck check;
    test_support::Watcher copying(headless, [&check](const platform::Frame& frame) { check(frame); });
    tools::game_by_name(run.game)(copying, dir.path());
    EXPECT_EQ(check.first_fault, "");
    EXPECT_GT(check.pictures, 100u);
  }
}

}  // namespace
