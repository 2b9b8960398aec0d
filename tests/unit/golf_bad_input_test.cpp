// Hole files as a new user might leave them: missing, empty, cut short, with other line ends,
// garbage, walls far off the grid, a diagonal that never ends. Each stops the game with a clear
// message on the screen or is played as far as it goes; none crashes or hangs.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "golf/flow.h"
#include "support/test_support.h"
#include "tools/replay/replay_core.h"

namespace {

struct BadHole {
  const char* name;
  std::string bytes;
  int status;           // 1: a fatal error; 0: the game plays on
  const char* message;  // on the last screen after a fatal error; on some screen otherwise
};

// The last block of screens.txt.
std::string last_screen(const std::string& screens) {
  const std::size_t at = screens.rfind("--- ");
  return at == std::string::npos ? "" : screens.substr(at);
}

class GolfBadHole : public ::testing::TestWithParam<BadHole> {};

TEST_P(GolfBadHole, StopsWithAClearMessageOrPlaysOn) {
  const BadHole& c = GetParam();
  test_support::ScratchDir dir;
  if (std::string(c.name) != "missing") test_support::write_file(dir.path() / "HOLE1.DAT", c.bytes);
  tools::ReplayOptions options;
  options.dir = dir.path();
  options.limit_seconds = 600;
  options.script =
      "key space\nwait 500\ntype N\nkey enter\ntype 1\nkey enter\ntype 1\nkey enter\n"
      "type ANN\nkey enter\nwait 2000\ntype 5\nwait 5000\n";
  const auto result = tools::run_replay(golf::minigolf_main, options);
  EXPECT_EQ(result.status, c.status) << result.reason;
  const std::string seen = c.status == 1 ? last_screen(result.screens) : result.screens;
  EXPECT_NE(seen.find(c.message), std::string::npos) << result.screens;
}

INSTANTIATE_TEST_SUITE_P(
    Files, GolfBadHole,
    ::testing::Values(
        BadHole{"missing", "", 1, "File not found"}, BadHole{"empty", "", 1, "Input past end"},
        BadHole{"header_cut_short", "101,2,20,8\r\n", 1, "Input past end"},
        BadHole{"record_cut_short", "101,2,20,8,1,20,34\r\nH,1,39\r\n", 1, "Input past end"},
        BadHole{"unknown_record", "101,2,20,8,1,20,34\r\nX,1,2,3\r\n", 1, "Bad record type in HOLE1.DAT"},
        BadHole{"lower_case_record", "101,2,20,8,1,20,34\r\nh,1,39,1\r\n", 1, "Bad record type in HOLE1.DAT"},
        BadHole{"line_feeds_only", "101,2,20,8,1,20,34\nH,1,39,1\nV,1,39,1\n", 1, "in HOLE1.DAT"},
        BadHole{"endless_diagonal", "101,2,20,8,1,20,34\r\nD,5,30,0,10,1\r\n", 1, "Bad diagonal in HOLE1.DAT"},
        BadHole{"garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), 1, "Input past end"},
        BadHole{"walls_far_off_the_grid", "101,2,20,8,1,20,34\r\nH,-100,100,50\r\nV,-5,90,-3\r\n", 0, "ANN'S TURN"}),
    [](const ::testing::TestParamInfo<BadHole>& param_info) { return std::string(param_info.param.name); });

}  // namespace
