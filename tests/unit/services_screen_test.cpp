/*
 * Drives the screen services on a fixture machine and checks the cells, attributes, pixels and
 * cursor that result. A test usually sets a state with locate or set_colors, prints, then reads
 * the frame back through helpers such as row_text, attribute_at or pixel_at. Cursor, colours and
 * mode carry over from one call to the next within a test, so the order of calls is part of what
 * is checked. The services count rows and columns from 1, while string indexes and pixel
 * coordinates start at 0. Calls outside the accepted range run inside fatal_message, which hands
 * back the error text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "platform/font.h"
#include "services/internal/machine.h"
#include "services/screen.h"
#include "support/services_machine_fixture.h"

namespace {

using services_test::attribute_at;
using services_test::fatal_message;
using services_test::MachineTest;
using services_test::pixel_at;
using services_test::row_text;
using services_test::row_trimmed;

// The labels make a scroll visible: after one, row n shows the label of row n + 1, and a row that
// stayed put keeps its own.
class ScreenTest : public MachineTest {
 protected:
  // Rows 1-25 labelled "r1".."r25", cursor left on row 1.
  void label_rows() {
    // Each label is placed with locate and never ends its line, so writing rows 24 and 25 does not
    // scroll the labels already there.
    for (int row = 1; row <= 25; ++row) {
      services::locate(m, row, 1);
      services::print_text(m, "r" + std::to_string(row));
    }
    services::locate(m, 1, 1);
  }
  // A mismatch is reported from these lines, not from the caller's, and the test goes on; in a
  // table loop the values must tell which case failed.
  void expect_cursor(int row, int column) {
    EXPECT_EQ(services::cursor_row(m), row);
    EXPECT_EQ(services::cursor_column(m), column);
  }
};

TEST_F(ScreenTest, StartsInEightyColumnTextWithABlankScreen) {
  const auto& f = services::frame(m);
  EXPECT_EQ(services::screen_mode(m), 0);
  EXPECT_EQ(services::text_width(m), 80);
  EXPECT_TRUE(f.colour);
  EXPECT_FALSE(f.cursor.shown);
  expect_cursor(1, 1);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(row_text(m, row), std::string(80, ' '));
  // The last cell stands for the far corner of the screen; 7 is foreground 7 on background 0.
  EXPECT_EQ(attribute_at(m, 25, 80), 7);
}

TEST_F(ScreenTest, AnItemThatDoesNotFitStartsOnTheNextLine) {
  const struct {
    int column;
    std::string text;
    bool ends_line;
    int first_row;  // where the text's first character lands
    int first_column;
    int end_row;  // the cursor afterwards
    int end_column;
  } cases[] = {
      {75, "abcdef", false, 5, 75, 6, 1},              // exactly fills the rest: no new line first, then wraps
      {75, "abcdef", true, 5, 75, 7, 1},               // ...and ending the line leaves an empty line
      {76, "abcdef", false, 6, 1, 6, 7},               // one cell short: the line is ended first
      {80, "", false, 5, 80, 5, 80},                   // an empty text never forces a new line
      {1, std::string(100, 'x'), false, 5, 1, 6, 21},  // too long for any line: just wraps
      {10, "hi", true, 5, 10, 6, 1},
  };
  // Clearing before each case keeps text from an earlier one from passing the first-character
  // check. The 100 x's put 80 on row 5 and 20 on row 6, which leaves the cursor at column 21.
  for (const auto& c : cases) {
    services::clear_screen(m);
    services::locate(m, 5, c.column);
    services::print_text(m, c.text, c.ends_line);
    // An empty text has no first character to look for, so only its cursor is checked.
    if (!c.text.empty()) {
      EXPECT_EQ(row_text(m, c.first_row).substr(static_cast<std::size_t>(c.first_column - 1), 1), c.text.substr(0, 1))
          << c.text << " at " << c.column;
    }
    expect_cursor(c.end_row, c.end_column);
  }
}

TEST_F(ScreenTest, NumbersPrintWithATrailingSpaceAndFitAsOneItem) {
  // A number that is not negative gets a leading space in place of the sign: " 0 ", "-3 " and " 12
  // " join to ten characters.
  services::print_number(m, 0);
  services::print_number(m, -3);
  services::print_number(m, 12, true);
  EXPECT_EQ(row_text(m, 1).substr(0, 10), " 0 -3  12 ");
  expect_cursor(2, 1);

  // " 7 " needs three cells and columns 79-80 offer two, so the line is ended first and row 3
  // stays blank.
  services::locate(m, 3, 79);
  services::print_number(m, 7);
  EXPECT_EQ(row_trimmed(m, 3), "");
  EXPECT_EQ(row_text(m, 4).substr(0, 3), " 7 ");
  expect_cursor(4, 4);

  services::locate(m, 5, 78);
  services::print_number(m, 7);  // " 7 " just fits in columns 78-80, then the cursor wraps
  EXPECT_EQ(row_text(m, 5).substr(77), " 7 ");
  expect_cursor(6, 1);
}

TEST_F(ScreenTest, ALineEndOnRow24ScrollsRowsOneTo24) {
  label_rows();
  services::locate(m, 24, 1);
  services::end_line(m);
  expect_cursor(24, 1);
  // Rows 2-24 move up by one and row 24 comes in blank. Row 25 lies outside the scrolled area, and
  // the cursor stays on row 24.
  EXPECT_EQ(row_trimmed(m, 1), "r2");
  EXPECT_EQ(row_trimmed(m, 23), "r24");
  EXPECT_EQ(row_trimmed(m, 24), "");
  EXPECT_EQ(row_trimmed(m, 25), "r25");
}

TEST_F(ScreenTest, ALineEndOnRow25ScrollsAboveItAndLeavesItAlone) {
  label_rows();
  services::locate(m, 25, 10);
  services::print_text(m, "bottom", true);
  // Ending the line on row 25 puts the cursor on row 24, not back on row 25, after the rows above
  // have moved up.
  expect_cursor(24, 1);
  EXPECT_EQ(row_trimmed(m, 1), "r2");
  EXPECT_EQ(row_trimmed(m, 24), "");
  EXPECT_EQ(row_trimmed(m, 25), "r25      bottom");
}

TEST_F(ScreenTest, TheLastColumnOfRow24ScrollsAtOnce) {
  label_rows();
  services::locate(m, 24, 80);
  // The wrap does not wait for the next character: writing column 80 scrolls during this call, so
  // 'z' is already on row 23 when it returns.
  services::print_text(m, "z");
  expect_cursor(24, 1);
  EXPECT_EQ(row_text(m, 23).substr(0, 3), "r24");
  EXPECT_EQ(row_text(m, 23).back(), 'z');
  EXPECT_EQ(row_trimmed(m, 25), "r25");

  // The same on row 25: its own cell is written, rows 1-24 move.
  services::locate(m, 25, 80);
  services::print_text(m, "y");
  expect_cursor(24, 1);
  EXPECT_EQ(row_text(m, 25).back(), 'y');
  // The 'z' has gone from row 23 to row 22, which shows that the second wrap scrolled too.
  EXPECT_EQ(row_text(m, 22).back(), 'z');
}

TEST_F(ScreenTest, ScrolledInRowsTakeTheFillAttribute) {
  services::set_colors(m, 14, 1);
  services::locate(m, 24, 1);
  services::print_text(m, "x", true);
  // 0x1E is background 1 times 16 plus foreground 14. Row 23 holds the "x" that moved up, row 24
  // is the blank row scrolled in, and row 25 keeps the starting attribute because it takes no part
  // in the scroll.
  EXPECT_EQ(attribute_at(m, 23, 1), 0x1E);
  EXPECT_EQ(attribute_at(m, 24, 1), 0x1E);
  EXPECT_EQ(attribute_at(m, 25, 1), 7);
}

TEST_F(ScreenTest, TabToMovesToTheColumnOrTheNextLine) {
  const struct {
    int start;
    int n;
    int end_row;
    int end_column;
  } cases[] = {
      {5, 5, 3, 5},                   // already there: nothing printed
      {5, 20, 3, 20}, {20, 5, 4, 5},  // left of the cursor: the line ends first
      {5, 0, 4, 1},                   // below 1 counts as 1
      {5, -7, 4, 1},  {3, 85, 3, 5},  // beyond the width wraps round to (n - 1) mod width + 1
      {1, 80, 3, 80},
  };
  // The rows need no clearing between cases: only the cursor is checked, and locate puts it back
  // on row 3.
  for (const auto& c : cases) {
    services::locate(m, 3, c.start);
    services::tab_to(m, c.n);
    expect_cursor(c.end_row, c.end_column);
  }
  // The way there is printed as spaces over what the line held.
  services::locate(m, 1, 1);
  services::print_text(m, "abcdef");
  services::locate(m, 1, 2);
  // The cursor is on the "b", so columns 2-4 are overwritten with spaces and the "e" in column 5
  // survives.
  services::tab_to(m, 5);
  EXPECT_EQ(row_trimmed(m, 1), "a   ef");
}

TEST_F(ScreenTest, PrintSpacesPrintsCountModuloWidth) {
  // 85 leaves 5 spaces and 80 leaves none, while a negative count prints nothing. The spaces are
  // not kept together as one item: 5 from column 78 fill three cells, and the other two go on row
  // 3, ending at column 3.
  const struct {
    int start;
    int n;
    int end_row;
    int end_column;
  } cases[] = {
      {1, 5, 2, 6}, {1, 85, 2, 6}, {1, 80, 2, 1}, {1, -3, 2, 1}, {78, 5, 3, 3}, {1, 0, 2, 1},
  };
  for (const auto& c : cases) {
    services::clear_screen(m);
    services::locate(m, 2, 1);
    services::print_text(m, std::string(80, 'x'));  // row 2 full, cursor on row 3
    services::locate(m, 2, c.start);
    services::print_spaces(m, c.n);
    expect_cursor(c.end_row, c.end_column);
  }
  // The last case printed nothing, so row 2 is still full of x's, and three spaces wipe just the
  // first three.
  services::locate(m, 2, 1);
  services::print_spaces(m, 3);
  EXPECT_EQ(row_text(m, 2).substr(0, 4), "   x");
}

TEST_F(ScreenTest, TabCharacterPrintsSpacesToTheNextEighthColumn) {
  // The stops are columns 9, 17 and 25. The first tab fills columns 3-8, "c" lands on 9, and the
  // next two tabs lead to 17 and 25.
  services::print_text(m, "ab\tc\t\td");
  EXPECT_EQ(row_text(m, 1).substr(0, 25), "ab      c               d");
  // Column 9 is itself a stop, yet the tab still moves on, to column 17, which is index 16.
  services::locate(m, 2, 9);
  services::print_text(m, "\tx");
  EXPECT_EQ(row_text(m, 2)[16], 'x');
}

TEST_F(ScreenTest, ControlCharactersMoveAndClear) {
  // Two 0x1D codes step back from column 4 to 2, where "X" replaces "b". 0x1C then steps right
  // over "c" without erasing it, so "Y" lands in column 4.
  services::print_text(m, "abc\x1D\x1DX\x1CY");
  EXPECT_EQ(row_trimmed(m, 1), "aXcY");
  services::print_text(m, "\x0C");
  EXPECT_EQ(row_trimmed(m, 1), "");
  expect_cursor(1, 1);
  services::print_text(m, "\x01");  // other control codes are glyphs
  EXPECT_EQ(row_text(m, 1)[0], '\x01');
  // Both the carriage return and the newline end the line, so "b" and "c" each start a row of
  // their own.
  services::print_text(m, "a\rb\nc");
  EXPECT_EQ(row_trimmed(m, 2), "b");
  EXPECT_EQ(row_trimmed(m, 3), "c");
}

TEST_F(ScreenTest, BellCharacterBeeps) {
  services::print_text(m, "\a");
  // The code sounds a tone and is not drawn: the cursor does not move.
  EXPECT_FALSE(host.tones().empty());
  expect_cursor(1, 1);
}

TEST_F(ScreenTest, LocateChecksItsRange) {
  services::locate(m, 25, 80);
  expect_cursor(25, 80);
  // With the column left out, the current one is kept, here 80.
  services::locate(m, 3);
  expect_cursor(3, 80);
  for (const auto& [row, column] : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}, {-1, 5}}) {
    EXPECT_EQ(fatal_message([&, row = row, column = column] { services::locate(m, row, column); }),
              "Illegal function call")
        << row << "," << column;
  }
  // The column limit follows the text width: mode 1 has 40 columns, so 41 is refused here though
  // 80-column text accepts it.
  services::set_screen_mode(m, 1);
  EXPECT_EQ(fatal_message([&] { services::locate(m, 1, 41); }), "Illegal function call");
}

TEST_F(ScreenTest, TextColoursMakeTheAttribute) {
  // A foreground of 16 or more adds 128 to its low four bits, and only the low three bits of the
  // background count, times 16. So 18 on 9 gives 2 + 128 + 1 * 16 = 146.
  const struct {
    int foreground;
    int background;
    int attribute;
  } cases[] = {{14, 1, 0x1E}, {7, 0, 7}, {18, 9, 128 + 2 + 16}, {31, 15, 128 + 15 + 112}};
  for (const auto& c : cases) {
    services::set_colors(m, c.foreground, c.background);
    // The clear has to come after set_colors, since it is what spreads the new colours to the far
    // corner.
    services::clear_screen(m);
    EXPECT_EQ(attribute_at(m, 25, 80), c.attribute);  // the fill attribute
    services::print_text(m, "A");
    EXPECT_EQ(attribute_at(m, 1, 1), c.attribute);  // the text attribute
  }
  for (const auto& [fg, bg] : {std::pair{32, 0}, {0, 16}, {-1, 0}}) {
    EXPECT_EQ(fatal_message([&, fg = fg, bg = bg] { services::set_colors(m, fg, bg); }), "Illegal function call");
  }
}

TEST_F(ScreenTest, ModeChangesClearAndResetOnlyWhenTheAdapterChanges) {
  services::set_colors(m, 14, 1);
  services::print_text(m, "kept");
  services::set_screen_mode(m, 0, 1);  // colour 80-column text is what runs already
  EXPECT_EQ(row_trimmed(m, 1), "kept");
  EXPECT_EQ(services::cursor_column(m), 5);

  services::set_screen_mode(m, 1);
  EXPECT_EQ(services::screen_mode(m), 1);
  EXPECT_EQ(services::text_width(m), 40);
  expect_cursor(1, 1);
  // The parentheses keep the comma in the array's template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ((services::frame(m).palette), (std::array<std::uint8_t, 4>{0, 11, 13, 15}));

  services::set_screen_mode(m, 0, 1);
  // Text mode takes over the width of the mode it replaces: 40 after mode 1, and 80 after mode 2
  // further down. The colours set at the start are gone too, so the attribute is back to 7.
  EXPECT_EQ(services::text_width(m), 40);
  EXPECT_EQ(row_text(m, 1), std::string(40, ' '));
  EXPECT_EQ(attribute_at(m, 1, 1), 7);
  services::set_text_width(m, 80);
  EXPECT_EQ(services::text_width(m), 80);
  services::set_text_width(m, 80);
  services::print_text(m, "x");
  services::set_text_width(m, 80);  // the same width changes nothing
  EXPECT_EQ(row_trimmed(m, 1), "x");

  services::set_screen_mode(m, 2);
  EXPECT_EQ(services::text_width(m), 80);
  services::set_screen_mode(m, 0);  // the colour switch last given was 1: colour text
  EXPECT_TRUE(services::frame(m).colour);
  EXPECT_EQ(services::text_width(m), 80);
}

TEST_F(ScreenTest, AnOmittedColourSwitchKeepsTheLastOne) {
  services::set_screen_mode(m, 0);  // 0 remembered from the start: monochrome text, a new mode
  EXPECT_FALSE(services::frame(m).colour);
  services::set_screen_mode(m, 1);  // still 0: mode 1 in colour
  EXPECT_TRUE(services::frame(m).colour);
  // The switch works the other way round in mode 1: here 1 turns colour off, while in mode 0 it
  // turns colour on.
  services::set_screen_mode(m, 1, 1);
  EXPECT_FALSE(services::frame(m).colour);
}

TEST_F(ScreenTest, BadModesAndWidthsAreIllegal) {
  for (const int mode : {3, -1, 7}) {
    EXPECT_EQ(fatal_message([&, mode] { services::set_screen_mode(m, mode); }), "Illegal function call");
  }
  // 39 and 81 lie just outside the two accepted widths, and 60 shows that values between 40 and 80
  // are refused as well.
  for (const int width : {0, 39, 60, 81}) {
    EXPECT_EQ(fatal_message([&, width] { services::set_text_width(m, width); }), "Illegal function call");
  }
}

TEST_F(ScreenTest, GlyphsRewriteTheirWholeCellInGraphicsModes) {
  for (const int mode : {1, 2}) {
    services::set_screen_mode(m, mode);
    auto& f = services::machine::adapter(m);
    // 2 is neither the background 0 nor the ink of either mode, so a pixel the glyph did not write
    // stands out.
    std::fill(f.pixels.begin(), f.pixels.end(), std::uint8_t{2});
    // Row 2, column 3 covers pixels x 16-23 and y 8-15, as each cell is 8 by 8.
    services::locate(m, 2, 3);
    services::print_text(m, "A");
    const auto& dots = platform::glyph('A');
    const int ink = mode == 1 ? 3 : 1;
    for (int dy = 0; dy < 8; ++dy) {
      for (int dx = 0; dx < 8; ++dx) {
        // Bit 7 of a glyph row is its leftmost dot, hence the shift by 7 - dx.
        const bool on = (dots[static_cast<std::size_t>(dy)] >> (7 - dx) & 1) != 0;
        ASSERT_EQ(pixel_at(m, 16 + dx, 8 + dy), on ? ink : 0) << "mode " << mode << " " << dx << "," << dy;
      }
    }
    // The pixels just left and right of the cell keep their 2: the rewrite stops at the cell's
    // edges.
    EXPECT_EQ(pixel_at(m, 15, 8), 2);
    EXPECT_EQ(pixel_at(m, 24, 8), 2);
  }
}

TEST_F(ScreenTest, ALineEndInGraphicsModeMovesThePictureAboveRow25) {
  services::set_screen_mode(m, 1);
  auto& f = services::machine::adapter(m);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x)
      f.pixels[static_cast<std::size_t>(y * 320 + x)] = static_cast<std::uint8_t>((x + y) % 4);
  }
  // This is a copy, not a reference, so it still holds the old picture after the scroll.
  const auto before = f.pixels;
  services::locate(m, 25, 1);
  services::end_line(m);
  // Text rows 1-24 are pixel rows 0-191. Moving up by 8 leaves 0-183 filled from below and 184-191
  // blank, and row 25, at 192-199, stays as it was.
  for (int y = 0; y < 184; ++y) {
    ASSERT_EQ(pixel_at(m, y % 320, y), before[static_cast<std::size_t>((y + 8) * 320 + y % 320)]) << y;
  }
  for (int y = 184; y < 192; ++y) EXPECT_EQ(pixel_at(m, 7, y), 0);
  for (int y = 192; y < 200; ++y) EXPECT_EQ(pixel_at(m, 5, y), before[static_cast<std::size_t>(y * 320 + 5)]);
}

TEST_F(ScreenTest, ClearScreenBlanksEveryRowAndHomesTheCursor) {
  // Row 25 is left alone by scrolling, so text there shows that a clear reaches further than a
  // scroll.
  services::locate(m, 25, 3);
  services::print_text(m, "x");
  services::clear_screen(m);
  EXPECT_EQ(row_trimmed(m, 25), "");
  expect_cursor(1, 1);
  services::set_screen_mode(m, 2);
  services::print_text(m, "x");
  services::clear_screen(m);
  EXPECT_TRUE(std::all_of(services::frame(m).pixels.begin(), services::frame(m).pixels.end(),
                          [](std::uint8_t p) { return p == 0; }));
}

// No function-key legend takes row 25: the program places and prints there like anywhere.
TEST_F(ScreenTest, RowTwentyFiveIsTheProgramsOwn) {
  services::locate(m, 25, 1);
  services::print_text(m, "r25");
  EXPECT_EQ(row_trimmed(m, 25), "r25");
  EXPECT_EQ(fatal_message([&] { services::locate(m, 26, 1); }), "Illegal function call");
}

}  // namespace
