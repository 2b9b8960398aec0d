// Hole files drawn onto the course: walls painted and recorded together, only ever inside the
// 40 x 40 grid; the header values; broken files stop the program with the file's name.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "golf/course.h"
#include "golf/state.h"
#include "services/error.h"
#include "services/files.h"
#include "services/graphics.h"
#include "services/screen.h"
#include "support/golf_machine.h"

namespace {

using Cell = std::pair<int, int>;  // column, row

// Reference number 7, par 3, cup at column 20 and row 5, a tee span of 1 from column 20, tee row
// 35. The tests that use it care about the records after it, yet all seven values must be there: a
// shorter line ends in "Input past end" before a record is read.
constexpr const char* header = "7,3,20,5,1,20,35";

// Brings up the course screen before each test, so map and picture both start empty. expect_only
// relies on that: whatever it finds beyond the listed cells must have come from the code under
// test.
class GolfCourse : public golf_test::GolfMachine {
 protected:
  GolfCourse() { enter_course(); }

  // Every cell of the grid: the listed ones hold `value` in the map and on the screen, all the
  // others are empty in both; the message area below the course is untouched.
  void expect_only(const std::set<Cell>& cells, int value) {
    // Walks the whole grid and not just the listed cells, so a wall one cell too long, or a cell
    // painted but not recorded, fails as surely as a missing one.
    for (int row = 0; row < golf::grid_size; ++row) {
      for (int col = 0; col < golf::grid_size; ++col) {
        const int want = cells.contains({col, row}) ? value : 0;
        EXPECT_EQ(map_value(col, row), want) << "map at " << col << "," << row;
        EXPECT_EQ(cell_colour(col, row), want) << "screen at " << col << "," << row;
      }
    }
    const auto& pixels = services::frame(m).pixels;
    // The 40 grid rows are 4 pixels high and fill pixel rows 0 to 159. A wall drawn at row 40 or
    // below would therefore show up here.
    for (int y = 160; y < 200; ++y) {
      for (int x = 0; x < golf_test::course_width; ++x) {
        ASSERT_EQ(pixels[static_cast<std::size_t>(y * golf_test::course_width + x)], 0)
            << "below the course at " << x << "," << y;
      }
    }
  }

  // Loads hole file `n` and hands back the fatal error that stopped it, or nullopt if the file
  // loaded. Only FatalError is caught; another exception passes through and fails the test.
  std::optional<services::FatalError> load_error(int n) {
    try {
      golf::load_hole(game, n);
    } catch (const services::FatalError& e) {
      return e;
    }
    return std::nullopt;
  }
};

// One hole file and the cells it must produce. The records are views, so they have to point at
// text that outlives the test run, as the string literals below do.
struct WallCase {
  const char* what;
  std::vector<std::string_view> records;
  std::set<Cell> cells;
};

class GolfWalls : public GolfCourse, public ::testing::WithParamInterface<WallCase> {};

// Writes the header and the case's records with CR LF line ends, loads the file and compares the
// whole grid. The cup at (20, 5) is in no expected set, so loading must leave it undrawn.
TEST_P(GolfWalls, DrawsAndRecordsExactlyTheCells) {
  const WallCase& c = GetParam();
  std::string text = std::string(header) + "\r\n";
  for (std::string_view r : c.records) text += std::string(r) + "\r\n";
  test_support::write_file(scratch_.path() / "HOLE1.DAT", text);
  game.state.current_hole = 1;
  golf::load_hole(game, 1);
  expect_only(c.cells, 3);
}

// A D record holds first column, last column, column step, row and row step, and the row step is
// added before a cell is drawn: "D,10,14,1,20,1" starts at row 21. The floored row is carried on:
// from 7 with step -0.5 come 6.5, 5.5 and 4.5, drawn at 6, 5 and 4. Tests are named by index
// because googletest allows no blanks or commas in names, so a case inserted in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Records, GolfWalls,
    ::testing::Values(
        WallCase{"header only", {}, {}},
        WallCase{"horizontal, ends in either order", {"H,5,2,10"}, {{2, 10}, {3, 10}, {4, 10}, {5, 10}}},
        WallCase{"one-cell horizontal", {"H,7,7,3"}, {{7, 3}}},
        WallCase{"vertical, ends in either order", {"V,12,8,30"}, {{30, 8}, {30, 9}, {30, 10}, {30, 11}, {30, 12}}},
        WallCase{"one-cell vertical", {"V,4,4,9"}, {{9, 4}}},
        WallCase{"diagonal down and right", {"D,10,14,1,20,1"}, {{10, 21}, {11, 22}, {12, 23}, {13, 24}, {14, 25}}},
        WallCase{"diagonal counted down", {"D,14,10,-1,20,-1"}, {{14, 19}, {13, 18}, {12, 17}, {11, 16}, {10, 15}}},
        WallCase{"diagonal with row step 0", {"D,10,14,1,20,0"}, {{10, 20}, {11, 20}, {12, 20}, {13, 20}, {14, 20}}},
        WallCase{"diagonal starting beyond its limit", {"D,14,10,1,20,1"}, {}},
        WallCase{"row step -0.5 floors to one row up per cell", {"D,3,5,1,7,-0.5"}, {{3, 6}, {4, 5}, {5, 4}}},
        WallCase{"fractional step that ends at once", {"D,6,6,0.3,2,1"}, {{6, 3}}},
        WallCase{"several records and a blank line at the end",
                 {"H,1,3,1", "V,3,2,1", ""},
                 {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {1, 3}}},
        WallCase{"horizontal past the right edge", {"H,35,45,10"}, {{35, 10}, {36, 10}, {37, 10}, {38, 10}, {39, 10}}},
        WallCase{"horizontal wholly right of the grid", {"H,45,45,0"}, {}},
        WallCase{"vertical from above the grid", {"V,-3,2,5"}, {{5, 0}, {5, 1}, {5, 2}}},
        WallCase{"vertical into the message area", {"V,38,44,2"}, {{2, 38}, {2, 39}}},
        WallCase{"diagonal running off the corner", {"D,38,42,1,37,1"}, {{38, 38}, {39, 39}}}),
    [](const ::testing::TestParamInfo<WallCase>& p) { return "case" + std::to_string(p.index); });

// File number 7 and playing position 4 differ on purpose: the par has to land in the entry for
// current_hole, not in the one for the file's number.
TEST_F(GolfCourse, LoadHoleTakesTheHeaderAndStoresTheParAtItsPosition) {
  write_hole("HOLE7.DAT", {"12,3,20,5,3,18,35", "H,5,2,10"});
  game.state.current_hole = 4;
  golf::load_hole(game, 7);
  EXPECT_EQ(game.state.layout_file_name, "HOLE7.DAT");
  EXPECT_EQ(game.state.par_table[4], 3);
  for (int n : {1, 2, 3, 5, 18}) EXPECT_EQ(game.state.par_table[static_cast<std::size_t>(n)], 0);
  EXPECT_EQ(game.state.current_par, 3);
  EXPECT_EQ(game.state.reference_number, 12);
  EXPECT_EQ(game.state.cup_col, 20);
  EXPECT_EQ(game.state.cup_row, 5);
  EXPECT_EQ(game.state.tee_span, 3);
  EXPECT_EQ(game.state.tee_first_col, 18);
  EXPECT_EQ(game.state.tee_start_row, 35);
  EXPECT_EQ(game.state.draw_colour, 3);
  // The cup appears only with the first aim.
  EXPECT_EQ(map_value(20, 5), 0);
  EXPECT_EQ(cell_colour(20, 5), 0);

  // The boss key's redraw leaves the score tables alone.
  game.state.par_table[4] = 0;
  // The entry was zeroed just above, so a redraw that stored the par again would turn it back into
  // 3.
  golf::draw_layout(game, "HOLE7.DAT");
  EXPECT_EQ(game.state.par_table[4], 0);
  EXPECT_EQ(map_value(3, 10), 3);
}

TEST_F(GolfCourse, FileNamesHaveNoBlankAndNoLeadingZero) {
  write_hole("HOLE23.DAT", {"23,4,1,1,1,1,1"});
  game.state.current_hole = 1;
  golf::load_hole(game, 23);
  EXPECT_EQ(game.state.layout_file_name, "HOLE23.DAT");
  EXPECT_EQ(game.state.reference_number, 23);
}

// Errors found in a record's content name the file, while running out of data or not finding the
// file gives a general message without it.
TEST_F(GolfCourse, BrokenFilesStopTheProgramNamingTheFile) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"D,10,14,0,20,1", "Bad diagonal in HOLE3.DAT"},    // step 0
      {"D,10,14,0.3,20,1", "Bad diagonal in HOLE3.DAT"},  // floored column never moves
      {"D,0,3000,1,5,0", "Bad diagonal in HOLE3.DAT"},    // more cells than the grid
      {"X,1,2,3", "Bad record type in HOLE3.DAT"},
      {"h,1,2,3", "Bad record type in HOLE3.DAT"},
      {"H,1,2", "Input past end"},
  };
  for (const auto& [record, message] : cases) {
    write_hole("HOLE3.DAT", {header, record});
    game.state.current_hole = 1;
    const auto error = load_error(3);
    // Must be an ASSERT: the next line dereferences the optional, which is empty if the broken
    // file loaded.
    ASSERT_TRUE(error.has_value()) << record;
    EXPECT_EQ(error->message, message) << record;
  }
  // The file was given back each time: a good hole loads after the broken ones.
  write_hole("HOLE3.DAT", {header, "H,1,1,1"});
  golf::load_hole(game, 3);
  EXPECT_EQ(map_value(1, 1), 3);

  const auto missing = load_error(9);
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->message, "File not found");
  // Three of the seven header values.
  test_support::write_file(scratch_.path() / "HOLE8.DAT", "7,3,20\r\n");
  const auto short_header = load_error(8);
  ASSERT_TRUE(short_header.has_value());
  EXPECT_EQ(short_header->message, "Input past end");
}

TEST_F(GolfCourse, ClearingTheMapKeepsRowAndColumnZeroAndTheScreen) {
  // Walls along all four edges, so that cleared and kept cells can be told apart on each side.
  write_hole("HOLE1.DAT", {header, "H,0,39,0", "V,0,39,0", "H,1,39,39", "V,1,39,39"});
  golf::load_hole(game, 1);
  golf::clear_course_map(game);
  for (int i = 0; i < golf::grid_size; ++i) {
    EXPECT_EQ(map_value(i, 0), 3);
    EXPECT_EQ(map_value(0, i), 3);
    // Cells (0, 39) and (39, 0) belong to column 0 and row 0 and so keep their walls; the cleared
    // part starts at index 1.
    if (i > 0) {
      EXPECT_EQ(map_value(i, 39), 0);
      EXPECT_EQ(map_value(39, i), 0);
    }
    // Clearing empties the map alone, so the wall along row 39 is still painted although its cells
    // now read 0.
    EXPECT_EQ(cell_colour(i, 39), 3);
  }
}

TEST_F(GolfCourse, DrawCellFloorsAndRecordsTheColourOnlyOnTheGrid) {
  game.state.draw_colour = 2;
  golf::draw_cell(game, 4.7f, 9.2f);
  EXPECT_EQ(map_value(4, 9), 2);
  EXPECT_EQ(cell_colour(4, 9), 2);

  // draw_d_cell writes the floored position back into its arguments, which is how a diagonal
  // carries whole numbers from cell to cell. Flooring goes down, not towards zero: -0.5 becomes
  // -1, which is off the grid.
  float col = 6.9f, row = -0.5f;
  golf::draw_d_cell(game, col, row);
  EXPECT_EQ(col, 6);
  EXPECT_EQ(row, -1);

  // Draw colour 2 is still set, so a stray write would differ from both copies.
  const auto before = services::frame(m).pixels;
  const auto map_before = game.state.course_map;
  for (const auto& [c, r] : std::vector<Cell>{{-1, 5}, {40, 5}, {5, 40}, {41, 41}, {-2, -2}}) {
    golf::draw_cell(game, static_cast<float>(c), static_cast<float>(r));
  }
  EXPECT_EQ(services::frame(m).pixels, before);
  EXPECT_EQ(game.state.course_map, map_before);
}

TEST_F(GolfCourse, MapCellsOffTheGridReadEmptyAndAreNeverWritten) {
  // Cell (0, 6) is where the flat index of (40, 5) would land; (0, 1) where (40, 0) would.
  golf::set_map(game, 0, 1, 3);
  EXPECT_EQ(golf::map_at(game, 0, 1), 3);
  EXPECT_EQ(golf::map_at(game, 40, 0), 0);
  EXPECT_EQ(golf::map_at(game, -1, 1), 0);
  golf::set_map(game, 0, 1, 0);
  // With a flat index of row * 40 + column, (-1, 6) would hit cell (39, 5), (0, -1) would fall
  // before the first cell and (42, 39) beyond the last. A check on the index alone would miss the
  // first of these.
  for (const auto& [c, r] : std::vector<Cell>{{40, 5}, {-1, 6}, {5, 40}, {0, -1}, {42, 39}}) {
    golf::set_map(game, static_cast<float>(c), static_cast<float>(r), 3);
  }
  for (auto v : game.state.course_map) ASSERT_EQ(v, 0);
  golf::set_map(game, 39.4f, 38.6f, 2);  // rounded to the nearest cell
  EXPECT_EQ(map_value(39, 39), 2);
  // Column 38.5 reads cell 39, so a half goes up here and not to the even neighbour. Map access
  // rounds where draw_cell floors: 38.6 is 39 to the map but 38 to the drawing.
  EXPECT_EQ(golf::map_at(game, 38.5f, 39), 2);
}

TEST_F(GolfCourse, MessageAreaIsBlankedUpToColumn39) {
  // Colour 2 everywhere first, so that blanked pixels stand out from untouched ones.
  services::fill_box(m, 0, 160, 319, 199, 2);
  golf::clear_message_area(game);
  EXPECT_EQ(services::cursor_row(m), 21);
  EXPECT_EQ(services::cursor_column(m), 1);
  const auto& pixels = services::frame(m).pixels;
  auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * 320 + x)]; };
  for (int y = 160; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // Text cells are 8 pixels square: 39 columns reach x = 311, and text rows 21 to 24 cover y =
      // 160 to 191. Column 40 and row 25 keep their contents.
      const bool blanked = y < 192 && x < 312;
      ASSERT_EQ(at(x, y), blanked ? 0 : 2) << x << "," << y;
    }
  }
}

}  // namespace
