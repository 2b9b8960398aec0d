// The boss key: a bare "READY => " screen that only a lower-case "r" ends, and the hole back as
// play left it, with the hole's reference number on the status line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golf/ball.h"
#include "golf/course.h"
#include "golf/flow.h"
#include "golf/shot.h"
#include "golf/state.h"
#include "platform/keys.h"
#include "services/screen.h"
#include "support/golf_machine.h"

namespace {

using platform::KeyEvent;

struct Wait {
  platform::Frame frame;
  int cursor_row;
};

class GolfBoss : public golf_test::GolfMachine {};

std::string text_row(const platform::Frame& f, int row) {
  std::string s;
  for (int c = 0; c < f.text_width; ++c) {
    s += static_cast<char>(f.text[static_cast<std::size_t>(((row - 1) * 80 + c) * 2)]);
  }
  return s;
}

TEST_F(GolfBoss, HidesTheGameUntilLowerCaseRAndBringsTheHoleBack) {
  enter_course();
  golf::load_sprites(game);
  write_hole("HOLE7.DAT", {"12,3,5,30,1,20,35", "H,10,30,3", "V,5,20,35", "D,2,6,1,10,1"});
  game.state.current_hole = 4;
  golf::load_hole(game, 7);
  game.state.player_names[1] = "ANN";
  game.state.player_count = 1;
  game.state.current_player = 1;
  game.state.ball_col = 25;  // away from the tee: the ball comes back where it lay
  game.state.ball_row = 20;
  game.state.putter_direction = 1;

  std::vector<Wait> waits;
  host_.set_block_sink([&](const std::string&, platform::Counts, const platform::Frame& f) {
    waits.push_back({f, services::cursor_row(m)});
  });
  type_keys({ch(','), ch(' '), ch('R'), ch(' '), KeyEvent::character(13), ch('q'), ch('x'), ch('r'), ch('1')});
  golf::play_stroke(game);
  ASSERT_EQ(waits.size(), 9u);

  // Waits 3 to 8: the text screen, the same whatever is pressed.
  for (std::size_t i = 2; i < 8; ++i) {
    const platform::Frame& f = waits[i].frame;
    EXPECT_EQ(f.mode, 0);
    EXPECT_EQ(f.text_width, 80);
    EXPECT_EQ(text_row(f, 1), "READY => " + std::string(71, ' '));
    for (int row = 2; row <= 25; ++row) EXPECT_EQ(text_row(f, row), std::string(80, ' '));
    EXPECT_EQ(waits[i].cursor_row, 2);
  }

  // Wait 9: the course exactly as at wait 2 (walls, cup, the ball where it lay, the putter
  // still in direction 16), in the course colours.
  const platform::Frame& before = waits[1].frame;
  const platform::Frame& after = waits[8].frame;
  EXPECT_EQ(after.mode, 1);
  EXPECT_TRUE(after.colour);
  EXPECT_EQ(after.palette, (std::array<std::uint8_t, 4>{9, 10, 12, 14}));
  EXPECT_EQ(waits[8].cursor_row, 24);
  EXPECT_TRUE(std::equal(after.pixels.begin(), after.pixels.begin() + 160 * 320, before.pixels.begin()));
  EXPECT_EQ(map_value(10, 3), 3);
  EXPECT_EQ(map_value(35, 5), 3);
  EXPECT_EQ(map_value(6, 15), 3);

  // The status lines: the hole's reference number after "HOLE #", no reference part.
  golf::clear_message_area(game);
  services::print_text(m, "HOLE # 12     PAR  3 ", true);
  services::end_line(m);
  services::print_text(m, "ANN'S TURN", true);
  const auto& expected = services::frame(m).pixels;
  EXPECT_TRUE(
      std::equal(after.pixels.begin() + 160 * 320, after.pixels.begin() + 200 * 320, expected.begin() + 160 * 320));

  // The strike after the return goes in direction 16: up, half a column right.
  EXPECT_EQ(game.state.putter_direction, 16);
  EXPECT_EQ(game.state.ball_col, 32);
  EXPECT_EQ(game.state.ball_row, 6);
}

}  // namespace
