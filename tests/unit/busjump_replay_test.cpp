// The whole game from its key script: nine good landings win it.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "busjump/game.h"
#include "busjump/state.h"
#include "platform/platform.h"
#include "support/busjump_machine.h"
#include "support/test_support.h"
#include "tools/replay/replay_core.h"

namespace busjump_test {
namespace {

// The last graphics picture the game showed, which the program's end replaces with the text
// screen.
std::optional<platform::Frame> last_graphics;
// The game's state as it ended.
busjump::BusState last_state;

int watched_busjump(platform::Platform& host, const std::filesystem::path& folder) {
  Watcher watcher(host, [](const platform::Frame& frame) {
    if (frame.mode == 1) last_graphics = frame;
  });
  return run_busjump_seen(watcher, folder, nullptr, &last_state);
}

// The 25 rows of the screens.txt block headed "--- <label> ...".
std::vector<std::string> block_rows(const std::string& screens, const std::string& label) {
  std::istringstream in(screens);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("--- " + label + " ", 0) != 0) continue;
    std::vector<std::string> rows;
    for (int r = 0; r < 25 && std::getline(in, line); ++r) rows.push_back(line);
    return rows;
  }
  return {};
}

TEST(BusjumpReplay, NineGoodLandingsWinTheGame) {
  last_graphics.reset();
  tools::ReplayOptions options;
  options.script = test_support::read_file(TEST_SOURCE_DIR "/replay/busjump_win.txt");
  const tools::ReplayResult result = tools::run_replay(watched_busjump, options);

  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.reason, "");  // the program ended itself, not the script running out
  EXPECT_EQ(last_state.buses_cleared, 9);
  // The win comes with the last run typed for: one more run would take another 30 s.
  EXPECT_LT(result.game_seconds, 270);

  const std::vector<std::string> won = block_rows(result.screens, "won");
  ASSERT_EQ(won.size(), 25u) << result.screens.substr(0, 2000);
  EXPECT_EQ(won[24], "YOU WON!!!!!!! CONGRADULATIONS!!");

  // Ten buses stand in the last picture, moved up one text row by the message's line end.
  ASSERT_TRUE(last_graphics.has_value());
  const platform::Frame& last = *last_graphics;
  auto pixel = [&last](int x, int y) { return last.pixels[static_cast<std::size_t>(y * 320 + x)]; };
  for (int k = 0; k < 10; ++k) EXPECT_EQ(pixel(106 + 20 * k, 166), 2) << "bus " << k;
  for (int x = 300; x < 320; ++x) EXPECT_EQ(pixel(x, 166), 0) << x;
}

}  // namespace
}  // namespace busjump_test
