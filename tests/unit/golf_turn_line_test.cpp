// The turn line under a long name: the name is cut where the row ends, so the course keeps its
// place both when the turn starts and when the boss key brings the hole back; the stored name
// stays whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "golf/course.h"
#include "golf/flow.h"
#include "golf/state.h"
#include "services/error.h"
#include "services/screen.h"
#include "support/golf_machine.h"
#include "tools/replay/replay_core_screens.h"

namespace {

constexpr int course_pixels = 160 * golf_test::course_width;

struct Wait {
  platform::Frame frame;
  int cursor_row;
  int cursor_column;
};

class GolfTurnLine : public golf_test::GolfMachine {
 protected:
  GolfTurnLine() {
    // A fixed tee (span 1), so every turn puts the ball on the same cell.
    write_hole("HOLE7.DAT", {"12,3,20,20,1,20,35", "H,10,30,3", "V,5,20,35", "D,2,6,1,10,1"});
  }

  // One turn of a player of that name on a fresh course: the aim, the boss key and back, quit.
  // The waits for a key: the aim, the boss screen, the hole brought back.
  std::vector<Wait> play_turn_of(const std::string& name) {
    game.state = golf::GolfState{};
    enter_course();
    services::clear_screen(m);
    golf::load_sprites(game);
    game.state.current_hole = 1;
    golf::load_hole(game, 7);
    game.state.player_names[1] = name;
    game.state.player_count = 1;
    game.state.current_player = 1;
    waits_.clear();
    host_.set_block_sink([this](const std::string&, platform::Counts, const platform::Frame& f) {
      waits_.push_back({f, services::cursor_row(m), services::cursor_column(m)});
    });
    type_keys({ch(' '), ch('r'), ch('q')});
    EXPECT_THROW(golf::play_turn(game), services::ProgramEnd) << name;
    EXPECT_EQ(game.state.player_names[1], name);
    return waits_;
  }

  std::vector<Wait> waits_;
};

bool same_course(const platform::Frame& a, const platform::Frame& b) {
  return std::equal(a.pixels.begin(), a.pixels.begin() + course_pixels, b.pixels.begin());
}

TEST_F(GolfTurnLine, ALongNameIsCutAtTheRowsEndAndLeavesTheCourseInPlace) {
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string long_name;
  while (long_name.size() < 255) long_name += letters;
  long_name.resize(255);
  const std::string fits = long_name.substr(0, 33);  // 33 + "'S TURN" fill the 40 columns

  const std::vector<Wait> reference = play_turn_of("ANN");
  ASSERT_EQ(reference.size(), 3u);
  EXPECT_EQ(tools::screen_rows(reference[0].frame)[22], "ANN'S TURN");

  const struct {
    std::string name;
    std::string turn_line;
  } cases[] = {
      {long_name.substr(0, 32), long_name.substr(0, 32) + "'S TURN"},  // the longest whole name
      {fits, fits + "'S TURN"},
      {long_name.substr(0, 50), fits + "'S TURN"},
      {long_name, fits + "'S TURN"},
  };
  for (const auto& c : cases) {
    const std::vector<Wait> waits = play_turn_of(c.name);
    ASSERT_EQ(waits.size(), 3u) << c.name.size();
    for (const std::size_t at : {std::size_t{0}, std::size_t{2}}) {
      const Wait& w = waits[at];
      const auto rows = tools::screen_rows(w.frame);
      EXPECT_TRUE(same_course(w.frame, reference[at].frame)) << c.name.size() << " wait " << at;
      EXPECT_EQ(rows[20], tools::screen_rows(reference[at].frame)[20]) << c.name.size();
      EXPECT_EQ(rows[21], "") << c.name.size();
      EXPECT_EQ(rows[22], c.turn_line) << c.name.size() << " wait " << at;
      EXPECT_EQ(rows[23], "") << c.name.size();
      EXPECT_EQ(w.cursor_row, 24) << c.name.size();
      EXPECT_EQ(w.cursor_column, 1) << c.name.size();
    }
  }
}

}  // namespace
