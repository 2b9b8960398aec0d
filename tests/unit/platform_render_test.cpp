#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/font.h"
#include "platform/render.h"

namespace {

using platform::Frame;

struct Picture {
  int width = 0;
  std::vector<std::uint32_t> rgb;
  std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y * width + x)]; }
};

Picture render(const Frame& frame, bool blink_on = true) {
  Picture p{frame.native_width(), std::vector<std::uint32_t>(static_cast<std::size_t>(frame.native_width() * 200))};
  platform::render_rgb(frame, blink_on, p.rgb);
  return p;
}

void put_cell(Frame& f, int row, int col, std::uint8_t ch, std::uint8_t attribute) {
  const auto i = static_cast<std::size_t>((row * 80 + col) * 2);
  f.text[i] = ch;
  f.text[i + 1] = attribute;
}

bool dot(std::uint8_t ch, int x, int y) {
  return (platform::glyph(ch)[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
}

TEST(Render, CgaColours) {
  EXPECT_EQ(platform::cga_rgb(0), 0x000000u);
  EXPECT_EQ(platform::cga_rgb(1), 0x0000AAu);
  EXPECT_EQ(platform::cga_rgb(6), 0xAA5500u);  // brown, not dark yellow
  EXPECT_EQ(platform::cga_rgb(7), 0xAAAAAAu);
  EXPECT_EQ(platform::cga_rgb(8), 0x555555u);
  EXPECT_EQ(platform::cga_rgb(9), 0x5555FFu);
  EXPECT_EQ(platform::cga_rgb(14), 0xFFFF55u);
  EXPECT_EQ(platform::cga_rgb(15), 0xFFFFFFu);
}

TEST(Render, FourColourModeGoesThroughThePalette) {
  auto f = std::make_unique<Frame>();
  f->mode = 1;
  f->palette = {9, 10, 12, 14};  // the golf course: light blue, light green, light red, yellow
  for (int x = 0; x < 4; ++x) f->pixels[static_cast<std::size_t>(5 * 320 + 100 + x)] = static_cast<std::uint8_t>(x);
  const auto p = render(*f);
  ASSERT_EQ(p.width, 320);
  EXPECT_EQ(p.at(100, 5), 0x5555FFu);
  EXPECT_EQ(p.at(101, 5), 0x55FF55u);
  EXPECT_EQ(p.at(102, 5), 0xFF5555u);
  EXPECT_EQ(p.at(103, 5), 0xFFFF55u);
  EXPECT_EQ(p.at(319, 199), 0x5555FFu);
}

TEST(Render, TwoColourModeUsesOnlyTheLowBit) {
  auto f = std::make_unique<Frame>();
  f->mode = 2;
  f->palette = {0, 15, 4, 4};
  f->pixels[639] = 1;
  f->pixels[640 * 199] = 3;
  const auto p = render(*f);
  ASSERT_EQ(p.width, 640);
  EXPECT_EQ(p.at(639, 0), 0xFFFFFFu);
  EXPECT_EQ(p.at(0, 199), 0xFFFFFFu);
  EXPECT_EQ(p.at(0, 0), 0x000000u);
}

TEST(Render, TextCellsInTheirAttributeColours) {
  auto f = std::make_unique<Frame>();
  put_cell(*f, 2, 79, 'A', 0x1E);        // yellow on blue
  put_cell(*f, 24, 0, 0xDB, 0xF4);       // blinking red block; background 7 (bit 7 is the blink)
  const auto on = render(*f, true);
  const auto off = render(*f, false);
  ASSERT_EQ(on.width, 640);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(on.at(79 * 8 + x, 16 + y), dot('A', x, y) ? 0xFFFF55u : 0x0000AAu);
      EXPECT_EQ(on.at(x, 192 + y), 0xAA0000u);
      EXPECT_EQ(off.at(x, 192 + y), 0xAAAAAAu);
    }
  }
}

TEST(Render, FortyColumnText) {
  auto f = std::make_unique<Frame>();
  f->text_width = 40;
  put_cell(*f, 0, 39, 0xDB, 0x0F);
  put_cell(*f, 1, 0, 0xDB, 0x02);  // row 1 starts 80 cells into the memory, whatever the width
  const auto p = render(*f);
  ASSERT_EQ(p.width, 320);
  EXPECT_EQ(p.at(319, 0), 0xFFFFFFu);
  EXPECT_EQ(p.at(0, 8), 0x00AA00u);
}

TEST(Render, LineEditingCursor) {
  auto f = std::make_unique<Frame>();
  put_cell(*f, 1, 2, ' ', 0x1E);
  f->cursor = {true, 2, 3, false};
  const int x0 = 16;
  const int y0 = 8;
  auto p = render(*f, true);
  for (int y = 0; y < 8; ++y) EXPECT_EQ(p.at(x0 + 3, y0 + y), y >= 6 ? 0xFFFF55u : 0x0000AAu) << y;
  p = render(*f, false);
  EXPECT_EQ(p.at(x0 + 3, y0 + 7), 0x0000AAu);
  f->cursor.insert = true;
  p = render(*f, true);
  for (int y = 0; y < 8; ++y) EXPECT_EQ(p.at(x0, y0 + y), y >= 4 ? 0xFFFF55u : 0x0000AAu) << y;
  f->cursor.shown = false;
  p = render(*f, true);
  EXPECT_EQ(p.at(x0, y0 + 7), 0x0000AAu);
}

TEST(Render, RefusesASmallBuffer) {
  auto f = std::make_unique<Frame>();
  std::vector<std::uint32_t> small(320 * 200);
  EXPECT_THROW(platform::render_rgb(*f, true, small), std::invalid_argument);
  f->mode = 1;
  EXPECT_NO_THROW(platform::render_rgb(*f, true, small));
}

}  // namespace
