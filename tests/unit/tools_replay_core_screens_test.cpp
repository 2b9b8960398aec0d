#include <gtest/gtest.h>

#include <memory>

#include "platform/font.h"
#include "tools/replay/replay_core_screens.h"

namespace {

using platform::Frame;

void draw_glyph(Frame& f, int row, int col, std::uint8_t ch, std::uint8_t colour) {
  const int pitch = f.pixel_width();
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool on = (platform::glyph(ch)[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
      f.pixels[static_cast<std::size_t>((row * 8 + y) * pitch + col * 8 + x)] = on ? colour : 0;
    }
  }
}

void put_text(Frame& f, int row, int col, const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    f.text[static_cast<std::size_t>((row * 80 + col + static_cast<int>(i)) * 2)] = static_cast<std::uint8_t>(bytes[i]);
  }
}

TEST(ReplayScreens, TextModeRowsInUtf8WithTrailingBlanksCut) {
  auto f = std::make_unique<Frame>();
  put_text(*f, 0, 0, "\xD5\xCD\xB8  SCORE   ");
  put_text(*f, 1, 78, "AB");                  // the last two columns of an 80-column row
  put_text(*f, 2, 0, std::string("\0X", 2));  // a zero byte shows as a blank
  f->text[3 * 160 + 2] = 0xFF;
  const auto rows = tools::screen_rows(*f);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "\u2552\u2550\u2555  SCORE");
  EXPECT_EQ(rows[1], std::string(78, ' ') + "AB");
  EXPECT_EQ(rows[2], " X");
  EXPECT_EQ(rows[3], "");
  EXPECT_EQ(rows[24], "");

  f->text_width = 40;  // the columns past the width are not on the screen
  EXPECT_EQ(tools::screen_rows(*f)[1], "");
}

TEST(ReplayScreens, GraphicsCellsAreReadFromTheirPixels) {
  auto f = std::make_unique<Frame>();
  f->mode = 1;
  draw_glyph(*f, 0, 0, 'H', 3);
  draw_glyph(*f, 0, 1, 'I', 2);  // any one colour reads
  draw_glyph(*f, 0, 3, 'X', 3);
  f->pixels[7 * 320 + 3 * 8 + 7] = 3;  // a stray pixel of a drawing in the cell
  draw_glyph(*f, 0, 5, 'Y', 1);
  f->pixels[5 * 8 + 4] = 2;  // a glyph in two colours
  draw_glyph(*f, 24, 39, '!', 3);
  const auto rows = tools::screen_rows(*f);
  EXPECT_EQ(rows[0], "HI");
  EXPECT_EQ(rows[24], std::string(39, ' ') + "!");

  f->mode = 2;
  f->pixels.fill(0);
  draw_glyph(*f, 10, 79, 'Z', 1);
  EXPECT_EQ(tools::screen_rows(*f)[10], std::string(79, ' ') + "Z");
}

TEST(ReplayScreens, BlockHeader) {
  auto f = std::make_unique<Frame>();
  f->mode = 1;
  const std::string block = tools::screen_block("wait 2", platform::counts_from_ms(1500) + 5, *f);
  EXPECT_EQ(block.substr(0, block.find('\n') + 1), "--- wait 2 t=1500 mode=1 width=40\n");
  EXPECT_EQ(block.size(), std::string("--- wait 2 t=1500 mode=1 width=40\n").size() + 25);
}

TEST(ReplayScreens, TonesInSubticks) {
  // A tone that starts when a key arrives starts between sub-ticks: its time is cut to the
  // sub-tick it falls in. A rest has frequency 0.
  const std::vector<platform::ToneEntry> tones = {
      {0, 32 * 2048, 1000}, {32 * 2048, 16 * 2048, 0}, {48 * 2048 + 2047, 2048, 500}};
  EXPECT_EQ(tools::tones_text(tones), "0 32 1000\n32 16 0\n48 1 500\n");
}

}  // namespace
