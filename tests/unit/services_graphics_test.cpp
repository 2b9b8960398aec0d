/*
 * Draws through the graphics services and checks the resulting frame pixel by pixel, along with
 * its palette and the bytes of captured blocks. Most tests start in mode 1, 320 pixels wide with
 * two bits per pixel, and some switch to mode 2, 640 wide with one bit. Expected pictures are
 * mostly sets of points or saved copies of the screen, so a stray pixel fails as surely as an
 * absent one. The last test builds its own session on a headless platform and checks, after every
 * operation, that the rows marked as changed cover what was drawn.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "services/graphics.h"
#include "services/line_input.h"
#include "services/screen.h"
#include "support/frame_copy_check.h"
#include "support/services_machine_fixture.h"
#include "support/watching_platform.h"

namespace {

using services::PutAction;
using services::Sprite;
using services_test::fatal_message;
using services_test::MachineTest;
using services_test::pixel_at;

using Point = std::pair<int, int>;

// Every pixel of the screen that is not colour 0.
std::set<Point> lit_pixels(services::Machine& m) {
  // The width comes from the frame because it depends on the mode, while both graphics modes have
  // 200 rows. Only the position of a lit pixel is kept, so tests that care about the colour check
  // it separately.
  const auto& f = services::frame(m);
  std::set<Point> lit;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < f.pixel_width(); ++x) {
      if (pixel_at(m, x, y) != 0) lit.insert({x, y});
    }
  }
  return lit;
}

// Both corners are included: (10, 20) to (17, 23) is 8 by 4, or 32 points.
std::set<Point> rectangle(int left, int top, int right, int bottom) {
  std::set<Point> points;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) points.insert({x, y});
  }
  return points;
}

std::vector<std::uint8_t> screen_pixels(services::Machine& m) {
  const auto& f = services::frame(m);
  // Copies only the part of the buffer that the current mode shows. Being a copy, it stays as it
  // was while later drawing changes the frame.
  return {f.pixels.begin(), f.pixels.begin() + f.pixel_width() * 200};
}

// A screen that is not all alike, so that a put that touches the wrong pixel shows.
void scatter_colours(services::Machine& m) {
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < services::frame(m).pixel_width(); ++x) {
      // Gives colours 0 to 3. On its own, x * 7 repeats every four pixels, which is one byte in
      // mode 1, so a block shifted by a whole byte could go unnoticed; x / 5 breaks that rhythm.
      // In mode 2 only bit 0 of the value counts.
      services::set_pixel(m, x, y, (x * 7 + y * 3 + x / 5) % 4);
    }
  }
}

class GraphicsTest : public MachineTest {
 protected:
  // The drawing services refuse to work in text mode, so each test starts in a graphics mode.
  void SetUp() override { services::set_screen_mode(m, 1); }
};

// 20 across and 15 up makes x the major axis: 21 pixels, one per column, both ends included. The
// points follow an error that starts at 10, grows by 15 per column, and moves y when it reaches
// 20, which is then taken off: 25 moves, 20 moves, 15 stays, 30 moves, giving rows 189, 188, 188,
// 187.
TEST_F(GraphicsTest, TheRampLineSetsExactlyItsPixels) {
  services::draw_line(m, 80, 190, 100, 175, 2);
  const std::set<Point> ramp{{80, 190}, {81, 189}, {82, 188}, {83, 188}, {84, 187}, {85, 186}, {86, 185},
                             {87, 185}, {88, 184}, {89, 183}, {90, 182}, {91, 182}, {92, 181}, {93, 180},
                             {94, 179}, {95, 179}, {96, 178}, {97, 177}, {98, 176}, {99, 176}, {100, 175}};
  EXPECT_EQ(lit_pixels(m), ramp);
  EXPECT_EQ(pixel_at(m, 90, 182), 2);
}

TEST_F(GraphicsTest, LinesFollowTheMajorAxisAndAreClampedToTheScreen) {
  // End points are brought onto the screen before the line is drawn, which can change its slope.
  // (318, -5) to (330, 1) becomes (318, 0) to (319, 1), two diagonal pixels, whereas the unclamped
  // line would still be above the screen at x = 319. In the same way (0, -3) becomes (0, 0), and
  // that line shrinks to one point.
  const struct {
    int x1, y1, x2, y2;
    std::set<Point> expected;
  } cases[] = {
      {5, 5, 5, 5, {{5, 5}}},
      // A 45-degree line is y-major: every step moves both.
      {3, 3, 0, 0, {{3, 3}, {2, 2}, {1, 1}, {0, 0}}},
      // x-major, err starting at half the major: the minor step comes after the first half.
      {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
      {0, 0, 0, -3, {{0, 0}}},
      {-50, 10, 400, 10, rectangle(0, 10, 319, 10)},
      {318, -5, 330, 1, {{318, 0}, {319, 1}}},
  };
  for (const auto& c : cases) {
    services::clear_screen(m);
    services::draw_line(m, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(lit_pixels(m), c.expected) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

TEST_F(GraphicsTest, BoxesFillTheSameRectangleWhateverTheCornerOrder) {
  const std::set<Point> box = rectangle(10, 20, 17, 23);
  const std::array<std::array<int, 4>, 4> orders{
      {{10, 20, 17, 23}, {17, 23, 10, 20}, {10, 23, 17, 20}, {17, 20, 10, 23}}};
  for (const auto& o : orders) {
    services::clear_screen(m);
    services::fill_box(m, o[0], o[1], o[2], o[3], 1);
    EXPECT_EQ(lit_pixels(m), box) << o[0] << "," << o[1] << " " << o[2] << "," << o[3];
  }
  services::clear_screen(m);
  // The last two numbers are distances to the opposite corner, not a size: 10 + 7 = 17 and 20 + 3
  // = 23, so the box is 8 by 4 and equals the one above.
  services::fill_box_offset(m, 10, 20, 7, 3, 1);
  EXPECT_EQ(lit_pixels(m), box);

  services::clear_screen(m);
  services::fill_box(m, -5, 195, 2, 250);
  EXPECT_EQ(lit_pixels(m), rectangle(0, 195, 2, 199));
}

// Setting a pixel off the screen does nothing and raises no error. In a buffer that holds row
// after row, an unchecked (320, 10) would land at the start of row 11, and the set of lit pixels
// would show it. Reading off the screen gives -1, which cannot be confused with colour 0.
TEST_F(GraphicsTest, PixelsAreSetOnlyOnTheScreenAndReadBackMinusOneOffIt) {
  EXPECT_EQ(services::get_pixel(m, 100, 100), 0);
  services::set_pixel(m, 319, 199, 2);
  services::set_pixel(m, 320, 10, 3);
  services::set_pixel(m, 10, -1, 3);
  EXPECT_EQ(lit_pixels(m), (std::set<Point>{{319, 199}}));
  EXPECT_EQ(services::get_pixel(m, 319, 199), 2);
  for (const auto& [x, y] : std::vector<Point>{{320, 10}, {10, -1}, {-1, 0}, {0, 200}}) {
    EXPECT_EQ(services::get_pixel(m, x, y), -1) << x << "," << y;
  }
  // The right edge moves with the mode: 639 is now a valid column and 640 is the first one
  // outside.
  services::set_screen_mode(m, 2);
  EXPECT_EQ(services::get_pixel(m, 639, 199), 0);
  EXPECT_EQ(services::get_pixel(m, 640, 0), -1);
}

// Colour 2 has bit 0 clear, so it draws as 0, while a call without a colour gives 1 in this mode.
TEST_F(GraphicsTest, OnlyBitZeroOfAColourCountsInModeTwo) {
  services::set_screen_mode(m, 2);
  services::set_pixel(m, 600, 5);
  services::set_pixel(m, 601, 5, 2);
  services::draw_line(m, 0, 0, 3, 0);
  EXPECT_EQ(services::get_pixel(m, 600, 5), 1);
  EXPECT_EQ(services::get_pixel(m, 601, 5), 0);
  EXPECT_EQ(lit_pixels(m), (std::set<Point>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {600, 5}}));
}

TEST_F(GraphicsTest, ColoursChooseThePaletteFormAndBackground) {
  using Palette = std::array<std::uint8_t, 4>;
  EXPECT_EQ(services::frame(m).palette, (Palette{0, 11, 13, 15}));
  // An odd palette number gives 3, 5, 7 and an even one 2, 4, 6, so palette 3 acts like 1. With a
  // background of 8 or more, these colours come out 8 higher: background 9 with palette 2 gives
  // 10, 12, 14. Entry 0 is the low four bits of the background, which makes 31 show as 15.
  const struct {
    int background, palette;
    Palette expected;
  } cases[] = {
      {9, 2, {9, 10, 12, 14}}, {1, 0, {1, 2, 4, 6}},    {0, 1, {0, 3, 5, 7}},
      {7, 3, {7, 3, 5, 7}},    {8, 1, {8, 11, 13, 15}}, {31, 0, {15, 10, 12, 14}},
  };
  // Pixels hold palette indexes, not colours, so this one must still read 2 after all the palette
  // changes below.
  services::set_pixel(m, 1, 1, 2);
  for (const auto& c : cases) {
    // No pixel changes here, so the version number has to rise for the new colours to be
    // noticeable in the frame.
    const auto version = services::frame(m).version;
    services::set_colors(m, c.background, c.palette);
    EXPECT_EQ(services::frame(m).palette, c.expected) << c.background << "," << c.palette;
    EXPECT_GT(services::frame(m).version, version);
  }
  EXPECT_EQ(services::get_pixel(m, 1, 1), 2);

  // A new mode brings the adapter's own colours back.
  services::set_screen_mode(m, 2);
  EXPECT_EQ(services::frame(m).palette[0], 0);
  EXPECT_EQ(services::frame(m).palette[1], 15);
  services::set_screen_mode(m, 1);
  EXPECT_EQ(services::frame(m).palette, (Palette{0, 11, 13, 15}));
}

TEST_F(GraphicsTest, TheGolfBallSpriteIsReadWithTheBitsPerPixelOfItsMode) {
  // Two header words, the width in bits and the number of rows, come before the picture. Words are
  // stored low byte first, so 0xFC0F becomes 0F FC. The casts are needed because these values do
  // not fit a signed 16-bit integer, and braces do not allow narrowing.
  const Sprite ball = Sprite::from_words({16, 4, static_cast<std::int16_t>(0xFC0F), static_cast<std::int16_t>(0xFF3F),
                                          static_cast<std::int16_t>(0xFF3F), static_cast<std::int16_t>(0xFC0F)});
  const std::vector<std::uint8_t> bytes(ball.bytes().begin(), ball.bytes().end());
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{16, 0, 4, 0, 0x0F, 0xFC, 0x3F, 0xFF, 0x3F, 0xFF, 0x0F, 0xFC}));
  EXPECT_EQ(ball.width_bits(), 16);
  EXPECT_EQ(ball.height(), 4);

  services::put_block(m, 10, 10, ball);
  // The first row, 0F FC, is 00 00 11 11 11 11 11 00 when read two bits at a time: 0 0 3 3 3 3 3
  // 0. The same 16 bits are 8 pixels here and 16 in mode 2. The lit pixels add up to 5 + 7 + 7 + 5
  // = 24.
  const std::array<std::array<int, 8>, 4> mode1_rows{
      {{0, 0, 3, 3, 3, 3, 3, 0}, {0, 3, 3, 3, 3, 3, 3, 3}, {0, 3, 3, 3, 3, 3, 3, 3}, {0, 0, 3, 3, 3, 3, 3, 0}}};
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 8; ++col) {
      EXPECT_EQ(pixel_at(m, 10 + col, 10 + row), mode1_rows[row][col]) << col << "," << row;
    }
  }
  EXPECT_EQ(lit_pixels(m).size(), 24U);
  EXPECT_EQ(services::get_pixel(m, 18, 10), 0);
  // The last place that fits: 312 + 8 = 320 and 196 + 4 = 200. One column further is refused
  // rather than clipped. In mode 2 the block is 16 pixels wide, so there the limit is 624.
  EXPECT_NO_THROW(services::put_block(m, 312, 196, ball));
  EXPECT_EQ(fatal_message([&] { services::put_block(m, 313, 0, ball); }), "Illegal function call");

  services::set_screen_mode(m, 2);
  services::put_block(m, 100, 50, ball);
  const int first_row[16] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0};
  for (int col = 0; col < 16; ++col) EXPECT_EQ(pixel_at(m, 100 + col, 50), first_row[col]) << col;
  EXPECT_EQ(pixel_at(m, 100, 51), 0);
  EXPECT_EQ(pixel_at(m, 102, 51), 1);
  EXPECT_EQ(pixel_at(m, 115, 51), 1);
  EXPECT_NO_THROW(services::put_block(m, 624, 0, ball));
  EXPECT_EQ(fatal_message([&] { services::put_block(m, 625, 0, ball); }), "Illegal function call");
}

TEST_F(GraphicsTest, ACapturedBlockHasTheAdaptersLayoutAndZeroPadding) {
  // Corners (1, 1) and (19, 20): 19 pixels of 2 bits give 38 bits, 5 bytes a row.
  services::set_pixel(m, 1, 1, 2);
  services::set_pixel(m, 2, 1, 1);
  services::set_pixel(m, 19, 1, 3);
  services::set_pixel(m, 5, 20, 3);
  services::set_pixel(m, 20, 1, 3);  // just outside: must not show in the block
  // Exactly the space needed: a header of 4 bytes and 20 rows of 5. Filling it with 0xFF first
  // makes any padding that the capture fails to clear visible.
  Sprite block(104);
  std::fill(block.bytes().begin(), block.bytes().end(), std::uint8_t{0xFF});
  services::capture_block(m, 19, 20, 1, 1, block);
  EXPECT_EQ(block.width_bits(), 38);
  EXPECT_EQ(block.height(), 20);
  const auto b = block.bytes();
  EXPECT_EQ(b[0], 38);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[2], 20);
  EXPECT_EQ(b[3], 0);
  // Pixels 2, 1, 0, 0 pack from the high bits down into 10 01 00 00. The nineteenth pixel, colour
  // 3, is the third pair of the fifth byte, and the last pair is padding. Had the pixel at x = 20
  // been taken in, that byte would be 00001111.
  const std::vector<std::uint8_t> top_row(b.begin() + 4, b.begin() + 9);
  EXPECT_EQ(top_row, (std::vector<std::uint8_t>{0b10010000, 0, 0, 0, 0b00001100}));
  const std::vector<std::uint8_t> second_row(b.begin() + 9, b.begin() + 14);
  EXPECT_EQ(second_row, (std::vector<std::uint8_t>(5, 0)));
  // Row 19 starts at 4 + 19 * 5 = 99. The pixel at x = 5 is the fifth of its row, so it fills the
  // top two bits of the second byte.
  const std::vector<std::uint8_t> bottom_row(b.begin() + 99, b.begin() + 104);
  EXPECT_EQ(bottom_row, (std::vector<std::uint8_t>{0, 0b11000000, 0, 0, 0}));

  // One byte short is refused; the block is not cut to fit.
  Sprite too_small(103);
  EXPECT_EQ(fatal_message([&] { services::capture_block(m, 1, 1, 19, 20, too_small); }), "Illegal function call");

  // Put back elsewhere by copy, the block reproduces the rectangle.
  services::put_block(m, 101, 101, block, PutAction::copy);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 19; ++x) {
      EXPECT_EQ(pixel_at(m, 101 + x, 101 + y), pixel_at(m, 1 + x, 1 + y)) << x << "," << y;
    }
  }
  // The first column to the right of the copy: 19 pixels are drawn, and the padding pair in each
  // row is not.
  EXPECT_EQ(pixel_at(m, 120, 101), 0);
}

TEST_F(GraphicsTest, APutMustEndOnTheScreen) {
  Sprite block(4 + 4 * 5);
  services::capture_block(m, 0, 0, 19, 3, block);  // 20 pixels wide, 4 rows
  EXPECT_NO_THROW(services::put_block(m, 300, 196, block));
  scatter_colours(m);
  const auto before = screen_pixels(m);
  // Each position breaks one edge: 301 + 20 passes the right side, 197 + 4 passes the bottom, and
  // the negative ones start outside.
  for (const auto& [x, y] : std::vector<Point>{{301, 0}, {0, 197}, {-1, 0}, {0, -1}}) {
    // Structured bindings cannot be captured by a lambda before C++20, so x and y are copied into
    // captures of their own.
    EXPECT_EQ(fatal_message([&, x = x, y = y] { services::put_block(m, x, y, block); }), "Illegal function call")
        << x << "," << y;
  }
  EXPECT_EQ(screen_pixels(m), before);
}

TEST_F(GraphicsTest, ExclusiveOrTwiceRestoresAndCopyReplacesTheRectangle) {
  services::fill_box(m, 0, 0, 9, 9, 1);
  services::fill_box(m, 3, 0, 5, 9, 2);
  // 10 pixels of 2 bits are 20 bits, rounded up to 3 bytes for each of the 10 rows. The block
  // keeps its bits and not its mode, so in mode 2 the same data draws 20 pixels across.
  Sprite figure(4 + 10 * 3);
  services::capture_block(m, 0, 0, 9, 9, figure);

  for (const int mode : {1, 2}) {
    services::set_screen_mode(m, mode);
    scatter_colours(m);
    const auto before = screen_pixels(m);
    services::put_block(m, 40, 30, figure);
    EXPECT_NE(screen_pixels(m), before);
    // Exclusive or undoes itself, which lets a figure be drawn over any background and removed
    // again without saving what was below it.
    services::put_block(m, 40, 30, figure);
    EXPECT_EQ(screen_pixels(m), before) << "mode " << mode;
  }

  services::set_screen_mode(m, 1);
  scatter_colours(m);
  services::put_block(m, 40, 30, figure, PutAction::copy);
  const auto once = screen_pixels(m);
  services::put_block(m, 40, 30, figure, PutAction::copy);
  EXPECT_EQ(screen_pixels(m), once);
  // Point (40, 30) is the figure's (0, 0), in the box of colour 1, and (44, 39) is its (4, 9), in
  // the stripe of colour 2. Neither depends on the background, as a copy replaces it.
  EXPECT_EQ(pixel_at(m, 40, 30), 1);
  EXPECT_EQ(pixel_at(m, 44, 39), 2);
}

// By exclusive or, a block of zeros would change nothing. By copy it has to blank its 8 by 4
// pixels and leave every pixel around them at colour 2.
TEST_F(GraphicsTest, ACopiedBlankSpriteClearsExactlyItsRectangle) {
  Sprite blank(4 + 4 * 2);
  services::capture_block(m, 0, 0, 7, 3, blank);  // a fresh screen: all colour 0
  services::fill_box(m, 0, 0, 319, 199, 2);
  services::put_block(m, 100, 50, blank, PutAction::copy);
  std::set<Point> cleared;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (pixel_at(m, x, y) == 0)
        cleared.insert({x, y});
      else
        EXPECT_EQ(pixel_at(m, x, y), 2);
    }
  }
  EXPECT_EQ(cleared, rectangle(100, 50, 107, 53));
}

TEST_F(GraphicsTest, EveryOperationIsRefusedInTextModeAndColoursInModeTwo) {
  // Large enough for the 2 by 2 capture below, so the refusal comes from the mode and not from the
  // size.
  Sprite block(64);
  const std::vector<std::function<void()>> operations{
      [&] { services::draw_line(m, 0, 0, 1, 1); },
      [&] { services::fill_box(m, 0, 0, 1, 1); },
      [&] { services::fill_box_offset(m, 0, 0, 1, 1); },
      [&] { services::set_pixel(m, 0, 0); },
      [&] { services::get_pixel(m, 0, 0); },
      [&] { services::capture_block(m, 0, 0, 1, 1, block); },
      [&] { services::put_block(m, 0, 0, block); },
  };
  services::set_screen_mode(m, 0);
  for (std::size_t i = 0; i < operations.size(); ++i) {
    EXPECT_EQ(fatal_message(operations[i]), "Illegal function call") << "operation " << i;
  }
  // Mode 2 refuses to set colours even with values that mode 1 accepts. In mode 1 the refused
  // values, -1 and 256, lie just outside the range of a byte.
  services::set_screen_mode(m, 2);
  EXPECT_EQ(fatal_message([&] { services::set_colors(m, 9, 2); }), "Illegal function call");
  services::set_screen_mode(m, 1);
  EXPECT_EQ(fatal_message([&] { services::set_colors(m, -1, 0); }), "Illegal function call");
  EXPECT_EQ(fatal_message([&] { services::set_colors(m, 0, 256); }), "Illegal function call");
}

}  // namespace

namespace {

// Every operation that changes pixels marks the rows it changed, so that a back end that copies
// only marked rows (as the window does) shows what the adapter holds. The line editor's cursor
// in a graphics mode is a block drawn and undrawn at every key.
TEST(PixelRowMarks, EveryDrawingOperationMarksTheRowsItChanges) {
  for (const int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    platform::HeadlessPlatform headless;
    using platform::KeyEvent;
    // Two letters, a backspace, insert mode (the taller block), a left move and Enter, a tenth
    // of a second apart, so that the editor shows its cursor between them.
    const std::vector<KeyEvent> keys = {KeyEvent::character('a'),
                                        KeyEvent::character('b'),
                                        KeyEvent::character(8),
                                        KeyEvent::extended(platform::scan::ins),
                                        KeyEvent::extended(platform::scan::left),
                                        KeyEvent::character(13)};
    std::vector<platform::HeadlessPlatform::ScriptEvent> script;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      // The keys arrive at 100, 200 and so on up to 600 ms, and are used up by the input_line
      // operation further down.
      script.push_back({platform::counts_from_ms(100 * static_cast<int>(i + 1)), keys[i], ""});
    }
    headless.set_script(script, platform::counts_from_ms(1000));
    // Each object refers to those declared before it: the watcher passes every presented frame to
    // the check, and the session draws on the watcher. Destruction runs in reverse, so the session
    // goes first.
    test_support::FrameCopyCheck check;
    test_support::Watcher copying(headless, [&check](const platform::Frame& frame) { check(frame); });
    services::Session session(copying);
    services::Machine& m = session.machine();
    const auto shown = [&] { copying.present(services::frame(m)); };
    // Order matters. The mode must be set before anything can draw, and later operations work over
    // what earlier ones left. The upward line and the box given from its far corner go from higher
    // rows to lower ones, so marking has to work in both directions.
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"set_screen_mode", [&] { services::set_screen_mode(m, mode); }},
        {"set_pixel", [&] { services::set_pixel(m, 17, 77, 1); }},
        {"draw_line", [&] { services::draw_line(m, 0, 5, 300, 150, 1); }},
        {"draw_line upwards", [&] { services::draw_line(m, 310, 190, 2, 160, 2); }},
        {"fill_box", [&] { services::fill_box(m, 60, 90, 20, 30, 3); }},
        {"put_block",
         [&] {
           // 31 by 16 pixels need at most 4 + 16 * 8 = 132 bytes, in mode 1, so 200 is enough for
           // both modes.
           Sprite sprite(200);
           services::capture_block(m, 10, 20, 40, 35, sprite);
           services::put_block(m, 100, 150, sprite, PutAction::exclusive_or);
         }},
        {"print_text", [&] { services::print_text(m, "Par 3", true); }},
        {"a scroll",
         [&] {
           services::locate(m, 24, 1);
           services::print_text(m, "last line", true);
           services::print_text(m, "and one more", true);
         }},
        {"input_line", [&] { services::input_line(m, "Name? "); }},
        {"clear_screen", [&] { services::clear_screen(m); }},
        {"back to text", [&] { services::set_screen_mode(m, 0); }},
    };
    // Gives the check a first frame to start from, before any operation has marked rows.
    shown();
    for (const auto& [name, operation] : operations) {
      operation();
      shown();
      // Stops at the first fault, since the name given here is then the operation that caused it;
      // the check's copy would stay wrong for the ones after it.
      ASSERT_EQ(check.first_fault, "") << name;
    }
  }
}

}  // namespace
