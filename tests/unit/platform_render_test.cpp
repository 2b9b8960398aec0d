/*
 * Checks the renderer that turns a `Frame`, in text or graphics mode, into 24-bit colours. The
 * first tests compare single dots with known colours. The later ones use the full renderer as the
 * measure for the partial operations: rendering some rows, finding the rows that changed and
 * copying what a frame shows. They share `busy_frame`, which fills the text, the pixels and the
 * cursor whatever the mode, so that a skipped or misplaced row is visible. Pictures are 200 rows
 * high and 320 or 640 dots wide, and row ranges leave out their end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/font.h"
#include "platform/frame.h"
#include "platform/render.h"

namespace {

using platform::Frame;

// Dots are stored row by row, so the index depends on the width of this picture. `x` must be below
// `width` and `y` below 200.
struct Picture {
  int width = 0;
  std::vector<std::uint32_t> rgb;
  std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y * width + x)]; }
};

// Sizes the buffer from the frame itself, because the renderer throws when it is too small for the
// mode.
Picture render(const Frame& frame, bool blink_on = true) {
  Picture p{frame.native_width(), std::vector<std::uint32_t>(static_cast<std::size_t>(frame.native_width() * 200))};
  platform::render_rgb(frame, blink_on, p.rgb);
  return p;
}

// A cell takes two bytes, the character and then its attribute, and a row is always 80 cells long
// in memory. Row 1, column 2 is cell 82, so its bytes are 164 and 165. Rows and columns count from
// 0 here, unlike the cursor's.
void put_cell(Frame& f, int row, int col, std::uint8_t ch, std::uint8_t attribute) {
  const auto i = static_cast<std::size_t>((row * 80 + col) * 2);
  f.text[i] = ch;
  f.text[i + 1] = attribute;
}

// Each byte of a glyph is one row of dots with the leftmost in the top bit: `x` 0 tests 0x80 and
// `x` 7 tests 0x01.
bool dot(std::uint8_t ch, int x, int y) {
  return (platform::glyph(ch)[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
}

TEST(Render, CgaColours) {
  EXPECT_EQ(platform::cga_rgb(0), 0x000000u);
  EXPECT_EQ(platform::cga_rgb(1), 0x0000AAu);
  // Colours 8 to 15 add 0x55 to each part of colours 0 to 7, as 0x0000AA becomes 0x5555FF. Colour
  // 6 breaks the pattern, which would have given 0xAAAA00.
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
  // Four neighbouring dots get the values 0 to 3, so each palette entry is seen once.
  for (int x = 0; x < 4; ++x) f->pixels[static_cast<std::size_t>(5 * 320 + 100 + x)] = static_cast<std::uint8_t>(x);
  const auto p = render(*f);
  ASSERT_EQ(p.width, 320);
  EXPECT_EQ(p.at(100, 5), 0x5555FFu);
  EXPECT_EQ(p.at(101, 5), 0x55FF55u);
  EXPECT_EQ(p.at(102, 5), 0xFF5555u);
  EXPECT_EQ(p.at(103, 5), 0xFFFF55u);
  // This dot was not written, so it shows palette entry 0.
  EXPECT_EQ(p.at(319, 199), 0x5555FFu);
}

TEST(Render, TwoColourModeUsesOnlyTheLowBit) {
  auto f = std::make_unique<Frame>();
  f->mode = 2;
  // Entries 2 and 3 are red, so a renderer that used the whole value 3 would show red where white
  // is expected.
  f->palette = {0, 15, 4, 4};
  // The last dot of the first row and the first dot of the last row together pin the row length at
  // 640.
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
  // The low four bits are the letter's colour, 14, and the next three the background, 1.
  put_cell(*f, 2, 79, 'A', 0x1E);   // yellow on blue
  put_cell(*f, 24, 0, 0xDB, 0xF4);  // blinking red block; background 7 (bit 7 is the blink)
  const auto on = render(*f, true);
  const auto off = render(*f, false);
  ASSERT_EQ(on.width, 640);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Cell row 2 begins at dot row 16 and column 79 at dot 632. Dots of the glyph take the
      // letter's colour and the rest the background.
      EXPECT_EQ(on.at(79 * 8 + x, 16 + y), dot('A', x, y) ? 0xFFFF55u : 0x0000AAu);
      EXPECT_EQ(on.at(x, 192 + y), 0xAA0000u);
      // In the off phase a blinking cell shows only its background, colour 7.
      EXPECT_EQ(off.at(x, 192 + y), 0xAAAAAAu);
    }
  }
}

TEST(Render, FortyColumnText) {
  auto f = std::make_unique<Frame>();
  f->text_width = 40;
  // Column 39 is the last one shown and covers dots 312 to 319.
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
  // The cursor counts from 1, so row 2, column 3 is the cell written above, at dots (3 - 1) * 8 =
  // 16 across and (2 - 1) * 8 = 8 down.
  f->cursor = {true, 2, 3, false};
  const int x0 = 16;
  const int y0 = 8;
  auto p = render(*f, true);
  // The cell holds a blank, so any yellow comes from the cursor: the lowest two of its eight rows,
  // in the cell's letter colour.
  for (int y = 0; y < 8; ++y) EXPECT_EQ(p.at(x0 + 3, y0 + y), y >= 6 ? 0xFFFF55u : 0x0000AAu) << y;
  p = render(*f, false);
  EXPECT_EQ(p.at(x0 + 3, y0 + 7), 0x0000AAu);
  // Insert mode makes the cursor taller, covering rows 4 to 7 of the cell.
  f->cursor.insert = true;
  p = render(*f, true);
  for (int y = 0; y < 8; ++y) EXPECT_EQ(p.at(x0, y0 + y), y >= 4 ? 0xFFFF55u : 0x0000AAu) << y;
  f->cursor.shown = false;
  p = render(*f, true);
  EXPECT_EQ(p.at(x0, y0 + 7), 0x0000AAu);
}

TEST(Render, RefusesASmallBuffer) {
  auto f = std::make_unique<Frame>();
  // Big enough for a 320-dot picture but not for 640-dot text, so the same buffer is refused first
  // and accepted after the mode changes.
  std::vector<std::uint32_t> small(320 * 200);
  EXPECT_THROW(platform::render_rgb(*f, true, small), std::invalid_argument);
  f->mode = 1;
  EXPECT_NO_THROW(platform::render_rgb(*f, true, small));
}

// Frames with something in every row, so that a row rendered wrongly or not at all shows.
std::unique_ptr<Frame> busy_frame(int mode, int text_width = 80) {
  auto f = std::make_unique<Frame>();
  f->mode = mode;
  f->text_width = text_width;
  f->palette = {1, 2, 4, 14};
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      // The three parts use separate bits: a letter colour of 0 to 15, the blink bit in every
      // thirteenth column, and background 1. Row 0, column 13 gives 0x9D.
      const auto attribute = static_cast<std::uint8_t>((row * 7 + col) % 16 | (col % 13 == 0 ? 0x80 : 0) | 0x10);
      put_cell(*f, row, col, static_cast<std::uint8_t>('!' + (row * 80 + col) % 90), attribute);
    }
  }
  // Cell row 12 counted from 1 covers dot rows 88 to 95; the expected ranges for cursor changes
  // are built on this.
  f->cursor = {true, 12, 30, false};
  const int w = f->pixel_width();
  // Values run in steps of three dots and shift by one on each row, so neighbouring rows differ.
  // Row 0 starts 0, 0, 0, 1 and row 1 starts 1, 1, 1, 2.
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < w; ++x)
      f->pixels[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>((x / 3 + y) % 4);
  }
  return f;
}

TEST(Render, SomeRowsRenderAsTheWholePictureDoesAndLeaveTheOthers) {
  // Not one of the CGA colours, so a dot still holding it was surely not rendered.
  constexpr std::uint32_t untouched = 0x123456;
  struct Kind {
    const char* name;
    int mode;
    int text_width;
  };
  const Kind kinds[] = {{"80 columns", 0, 80}, {"40 columns", 0, 40}, {"four colours", 1, 80}, {"two colours", 2, 80}};
  // Besides whole text rows, {3, 13} begins and ends inside a text row, and {57, 57} is empty,
  // which is allowed and must write nothing.
  const platform::RowRange ranges[] = {{0, 200}, {3, 13}, {8, 16}, {192, 200}, {57, 57}};
  for (const Kind& kind : kinds) {
    const auto f = busy_frame(kind.mode, kind.text_width);
    for (const bool blink : {true, false}) {
      const Picture whole = render(*f, blink);
      for (const platform::RowRange rows : ranges) {
        SCOPED_TRACE(std::string(kind.name) + " rows " + std::to_string(rows.first) + "-" + std::to_string(rows.end));
        std::vector<std::uint32_t> out(whole.rgb.size(), untouched);
        platform::render_rgb_rows(*f, blink, rows, out);
        for (int y = 0; y < 200; ++y) {
          for (int x = 0; x < whole.width; ++x) {
            const std::uint32_t expected = y >= rows.first && y < rows.end ? whole.at(x, y) : untouched;
            ASSERT_EQ(out[static_cast<std::size_t>(y * whole.width + x)], expected) << x << "," << y;
          }
        }
      }
    }
  }
  std::vector<std::uint32_t> out(640 * 200);
  const auto f = busy_frame(0);
  // A start below 0, an end above 200 and an end before the start. The buffer fits the frame, so
  // only the range can cause the throw.
  for (const platform::RowRange bad : {platform::RowRange{-1, 5}, {5, 201}, {10, 5}}) {
    EXPECT_THROW(platform::render_rgb_rows(*f, true, bad, out), std::invalid_argument);
  }
}

TEST(Render, ChangedRowsHoldEveryDotThatChanged) {
  struct Change {
    const char* name;
    int mode;
    int text_width;
    bool blink_before;
    std::function<void(Frame&)> change;
    bool blink_after;
    std::optional<platform::RowRange> expected;  // the rows exactly, where they are known
  };
  const auto cell = [](int row, int col, std::uint8_t ch, std::uint8_t attribute) {
    // Captures by value, because the arguments are gone by the time the change is applied.
    return [=](Frame& f) { put_cell(f, row, col, ch, attribute); };
  };
  const auto pixel = [](int x, int y) {
    // Flips the low bit, the only one that counts with two colours, so the dot changes in both
    // graphics modes.
    return [=](Frame& f) { f.pixels[static_cast<std::size_t>(y * f.pixel_width() + x)] ^= 1; };
  };
  const auto nothing = [](Frame&) {};
  // The names count rows from 1 and the calls from 0, so the letter in row 6 is cell row 5, dots
  // 40 to 48. The result is a single range, so changes far apart also take in the rows between
  // them. Moving the cursor from row 12 to 20 must cover the old place as well as the new: 88 to
  // 160.
  const std::vector<Change> changes = {
      {"nothing", 0, 80, true, nothing, true, platform::RowRange{}},
      {"the blink phase, text that blinks in rows 0-24", 0, 80, true, nothing, false, platform::RowRange{0, 200}},
      {"a letter in row 6", 0, 80, true, cell(5, 10, 'q', 0x1F), true, platform::RowRange{40, 48}},
      {"a letter and an attribute in rows 1 and 25", 0, 80, true,
       [&](Frame& f) {
         put_cell(f, 0, 0, 'q', 0x1F);
         put_cell(f, 24, 79, 'q', 0x2F);
       },
       true, platform::RowRange{0, 200}},
      {"memory beyond the 40 columns shown", 0, 40, true, cell(5, 60, 'q', 0x1F), true, platform::RowRange{}},
      {"the cursor moved down", 0, 80, true, [](Frame& f) { f.cursor.row = 20; }, true, platform::RowRange{88, 160}},
      {"the cursor moved along its row", 0, 80, true, [](Frame& f) { f.cursor.column = 70; }, true,
       platform::RowRange{88, 96}},
      {"the cursor in insert mode", 0, 80, true, [](Frame& f) { f.cursor.insert = true; }, true,
       platform::RowRange{88, 96}},
      {"the cursor hidden", 0, 80, true, [](Frame& f) { f.cursor.shown = false; }, true, platform::RowRange{88, 96}},
      {"the cursor moved while blinked off", 0, 80, false, [](Frame& f) { f.cursor.row = 3; }, false,
       platform::RowRange{}},
      {"the width of the text", 0, 80, true, [](Frame& f) { f.text_width = 40; }, true, platform::RowRange{0, 200}},
      {"the mode", 0, 80, true, [](Frame& f) { f.mode = 1; }, true, platform::RowRange{0, 200}},
      {"a dot in row 151", 1, 80, true, pixel(17, 150), true, platform::RowRange{150, 151}},
      {"dots in rows 11 and 121", 2, 80, true,
       [&](Frame& f) {
         // The range runs from the first changed row to one past the last, so rows 10 and 120 give
         // 10 to 121.
         pixel(639, 10)(f);
         pixel(0, 120)(f);
       },
       true, platform::RowRange{10, 121}},
      {"the blink phase in a graphics mode", 1, 80, true, nothing, false, platform::RowRange{}},
      {"the palette", 1, 80, true, [](Frame& f) { f.palette[2] = 5; }, true, platform::RowRange{0, 200}},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    const auto before = busy_frame(c.mode, c.text_width);
    // Starts as an exact copy, so the change under test is the only difference between the two
    // frames.
    auto after = std::make_unique<Frame>(*before);
    c.change(*after);
    const platform::RowRange rows = platform::changed_rows(*before, c.blink_before, *after, c.blink_after);
    if (c.expected) {
      EXPECT_EQ(rows, *c.expected) << rows.first << "-" << rows.end;
    }
    const Picture was = render(*before, c.blink_before);
    const Picture now = render(*after, c.blink_after);
    // Pictures of different widths cannot be compared dot by dot, so here the whole height has to
    // be reported.
    if (was.width != now.width) {
      EXPECT_EQ(rows, (platform::RowRange{0, 200}));
      continue;
    }
    for (int y = 0; y < 200; ++y) {
      // Rows inside the range may be unchanged without harm. A changed dot outside it would stay
      // stale on the screen, and that is what the next line looks for.
      if (y >= rows.first && y < rows.end) continue;
      for (int x = 0; x < now.width; ++x) ASSERT_EQ(was.at(x, y), now.at(x, y)) << "dot " << x << "," << y;
    }
  }
}

TEST(Render, ACopyOfWhatAFrameShowsShowsTheSame) {
  struct Kind {
    const char* name;
    int mode;
    int text_width;
  };
  const Kind kinds[] = {{"80 columns", 0, 80}, {"40 columns", 0, 40}, {"four colours", 1, 80}, {"two colours", 2, 80}};
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    auto from = busy_frame(kind.mode, kind.text_width);
    from->colour = false;
    from->version = 77;
    // A frame unlike it in everything, as a back end's copy of an earlier picture may be.
    auto to = busy_frame(kind.mode == 1 ? 2 : 1, 80);
    // No cell filled with 0x5A has its blink bit set, so text left uncopied would differ in
    // blinking as well as in its letters.
    to->pixels.fill(3);
    to->text.fill(0x5A);
    to->cursor = {false, 2, 2, true};
    to->palette = {9, 9, 9, 9};
    platform::copy_shown(*from, *to);
    EXPECT_EQ(to->version, 77u);
    EXPECT_EQ(platform::frame_blinks(*to), platform::frame_blinks(*from));
    for (const bool blink : {true, false}) {
      // The copy is judged twice, by the comparison of frames and by the rendered dots, in both
      // phases of the blink.
      EXPECT_EQ(platform::changed_rows(*to, blink, *from, blink), platform::RowRange{});
      EXPECT_EQ(render(*to, blink).rgb, render(*from, blink).rgb);
    }
    // Rows the caller knows to have changed, and only those, are copied.
    if (kind.mode != 0) {
      // Changes every dot of the source, so afterwards a row of `to` can match only if it was
      // copied again.
      for (std::size_t i = 0; i < from->pixels.size(); ++i) from->pixels[i] ^= 1;
      platform::copy_shown(*from, *to, 10, 20);
      // Rows 10 to 19 now agree, but rows 0 and 199 still differ, and one range holding both spans
      // the full height.
      EXPECT_EQ(platform::changed_rows(*to, true, *from, true), (platform::RowRange{0, 200}));
      std::vector<std::uint32_t> copied(static_cast<std::size_t>(from->native_width() * 200));
      std::vector<std::uint32_t> original(copied.size());
      // Both buffers start out as zeros and get only these ten rows, so comparing them whole
      // compares just the copied rows.
      platform::render_rgb_rows(*to, true, {10, 20}, copied);
      platform::render_rgb_rows(*from, true, {10, 20}, original);
      EXPECT_EQ(copied, original);
      const platform::RowRange rest[] = {{0, 10}, {20, 200}};
      for (const platform::RowRange rows : rest) {
        // Clears the rows of the previous pass. Left in place, their differences would make the
        // next check pass whatever its own rows held.
        std::fill(copied.begin(), copied.end(), 0u);
        std::fill(original.begin(), original.end(), 0u);
        platform::render_rgb_rows(*to, true, rows, copied);
        platform::render_rgb_rows(*from, true, rows, original);
        EXPECT_NE(copied, original) << "rows " << rows.first << "-" << rows.end << " were copied";
      }
    }
  }
}

}  // namespace
