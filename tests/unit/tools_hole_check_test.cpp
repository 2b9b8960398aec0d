// The shipped hole files, checked as the game will meet them; and the checker itself, on files
// with one fault each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "tools/holecheck/hole_check.h"
#include "tools/holecheck/hole_check_all.h"
#include "tools/replay/replay_core_screens.h"

namespace {

namespace fs = std::filesystem;
using tools::hole_check::HoleReport;

std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

std::string joined(const std::vector<std::string>& problems) {
  std::string all;
  for (const auto& p : problems) all += p + "; ";
  return all;
}

// Under the sanitizers the checker's own memory use is on trial, not the course, and the plain
// build checks all 36 holes: there every ninth hole, two of each course, takes the checker down
// all its paths in a ninth of the time, minutes less on two cores.
#ifdef SANITIZED_BUILD
constexpr std::size_t hole_step = 9;
#else
constexpr std::size_t hole_step = 1;
#endif
constexpr bool whole_course = hole_step == 1;

TEST(GolfHoles, EveryShippedHoleIsHoledWithinParAndFairForAPerson) {
  const auto all_files = tools::hole_check::hole_files_in(DATA_DIR);
  ASSERT_EQ(all_files.size(), 36u);
  std::vector<fs::path> files;
  for (std::size_t i = 0; i < all_files.size(); i += hole_step) files.push_back(all_files[i]);
  const std::vector<HoleReport> reports = tools::hole_check::check_all(files);
  ASSERT_EQ(reports.size(), files.size());

  // Each hole on its own. What a player feels: the par within a stroke of a good player's
  // strokes, the random tee column worth little, and a ball that vanishes boxed in all but never
  // met.
  std::set<int> references;
  std::set<std::string> layouts;
  const auto tenths = [](double v) { return std::lround(v * 10); };
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const HoleReport& r = reports[i];
    const std::string line = tools::hole_check::report_line(r);
    EXPECT_TRUE(r.ok()) << line;
    EXPECT_GE(r.fewest, 1) << r.name;
    EXPECT_LE(r.fewest, r.par) << r.name;
    for (const auto& tee : r.tees) EXPECT_EQ(tee.shots.size(), static_cast<std::size_t>(tee.fewest)) << r.name;
    EXPECT_TRUE(references.insert(r.reference).second) << r.name << " repeats reference " << r.reference;
    // Everything after the header line: no two holes share a layout.
    const std::string text = test_support::read_file(files[i]);
    EXPECT_TRUE(layouts.insert(text.substr(text.find('\n'))).second) << r.name << " repeats a layout";
    ASSERT_TRUE(r.study) << r.name;
    const auto& s = *r.study;
    EXPECT_TRUE(s.openings.empty()) << line;
    EXPECT_TRUE(s.dead_cells.empty()) << line;
    EXPECT_LT(s.boxed_share, tools::hole_check::boxed_share_allowed) << line;
    EXPECT_LE(std::abs(std::lround(s.estimate) - r.par), 1) << line;
    EXPECT_LE(tenths(s.spread), 5) << line;
  }
  if (!whole_course) return;

  // The courses: the second the harder, each rising smoothly from its easiest hole to its
  // hardest as its finale, and no hole of the second as easy as the first on average.
  int course_par[2] = {0, 0};
  double first_course = 0;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    course_par[i < 18 ? 0 : 1] += reports[i].par;
    if (i < 18) first_course += reports[i].study->estimate / 18;
  }
  EXPECT_LT(course_par[0], course_par[1]) << "the second course is the harder one";
  for (std::size_t i = 18; i < reports.size(); ++i) {
    EXPECT_GT(reports[i].study->estimate, first_course)
        << tools::hole_check::report_line(reports[i]) << " against " << first_course;
  }
  constexpr double dip = 0.1;   // what one hole may play easier than the one before it
  constexpr double rise = 0.5;  // and harder: the curve climbs without a jump
  for (const std::size_t first : {std::size_t{0}, std::size_t{18}}) {
    double hardest = 0;
    for (std::size_t i = first; i < first + 18; ++i) {
      const double estimate = reports[i].study->estimate;
      if (i > first) {
        const double before = reports[i - 1].study->estimate;
        const std::string pair = reports[i].name + " (" + std::to_string(estimate) + ") after " + reports[i - 1].name +
                                 " (" + std::to_string(before) + ")";
        EXPECT_GE(estimate, before - dip) << pair << " plays easier";
        EXPECT_LE(estimate, before + rise) << pair << " is a jump";
      }
      hardest = std::max(hardest, estimate);
    }
    EXPECT_EQ(reports[first + 17].study->estimate, hardest) << reports[first + 17].name << " is not the finale";
  }
}

TEST(GolfHoles, StrokesThatOpenTheCourseAndPlacesThatLoseTheCupAreFaults) {
  test_support::ScratchDir dir;
  const std::string border = "H,1,39,1\r\nH,1,39,39\r\nV,1,39,1\r\nV,1,39,39\r\n";
  struct Case {
    std::string what, text, problem;
  };
  const std::vector<Case> cases = {
      // A staircase meeting the border at 45 degrees leaves a one-cell notch on its sharp side;
      // a ball bouncing into it is lifted onto the border, which is erased. The staircase cuts
      // off the top right corner, which holds the tee and the cup, so that few places are played.
      {"a notch against the border", "101,2,36,4,1,37,8\r\n" + border + "D,38,26,-1,14,-1\r\n",
       "open the course, as tee"},
      // Walls round the tee shut it off from the cup.
      {"the tee walled off from the cup",
       "101,3,20,5,1,20,36\r\n" + border + "H,15,25,33\r\nV,33,38,15\r\nV,33,38,25\r\n",
       "from which the cup cannot be reached"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const fs::path file = dir.path() / ("case" + std::to_string(i) + ".dat");
    test_support::write_file(file, cases[i].text);
    const std::vector<fs::path> files{file};
    const HoleReport r = tools::hole_check::check_all(files).front();
    EXPECT_NE(joined(r.problems).find(cases[i].problem), std::string::npos)
        << cases[i].what << " gave: " << tools::hole_check::report_line(r);
  }
}

TEST(GolfHoles, StrokesThatBoxTheBallInAreReportedAndFailAHoleWhereAGoodPlayerPlaysThem) {
  test_support::ScratchDir dir;
  const std::string border = "H,1,39,1\r\nH,1,39,39\r\nV,1,39,1\r\nV,1,39,39\r\n";
  struct Case {
    std::string what, text;
    bool fails;
    int first_col, last_col, row;  // where a boxed-in ball may be left
  };
  const std::vector<Case> cases = {
      // The cup's corner bay opens by one cell at its corner: a slanted ball stops there after
      // four hits on its two sides, on the way a good player takes to the cup. The holes are
      // walled in to a part of the course, so that few places are played.
      {"a bay entered by a one-cell mouth",
       "101,3,4,4,3,14,26\r\n" + border + "V,2,9,9\r\nH,2,7,9\r\nH,2,22,20\r\nV,2,29,30\r\nH,2,29,30\r\n", true, 8, 8,
       9},
      // A one-row slot under the top border: a slanted ball in it hits the border and the slot's
      // floor by turns, but nobody aims there.
      {"a slot off the way to the cup",
       "101,2,20,8,3,19,12\r\n" + border + "H,17,23,3\r\nH,8,32,14\r\nV,2,13,8\r\nV,2,13,32\r\n", false, 16, 24, 2},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const fs::path file = dir.path() / ("case" + std::to_string(i) + ".dat");
    test_support::write_file(file, c.text);
    const std::vector<fs::path> files{file};
    const HoleReport r = tools::hole_check::check_all(files, tools::hole_check::Pictures::drawn).front();
    const std::string line = tools::hole_check::report_line(r);
    ASSERT_TRUE(r.study) << c.what << ": " << line;
    const auto& s = *r.study;
    EXPECT_EQ(r.ok(), !c.fails) << c.what << ": " << line;
    EXPECT_EQ(line.find("box the ball in unseen") != std::string::npos, c.fails) << c.what << ": " << line;
    EXPECT_EQ(s.boxed_share >= tools::hole_check::boxed_share_allowed, c.fails) << c.what << ": " << s.boxed_share;
    ASSERT_FALSE(s.boxed.empty()) << c.what;
    EXPECT_GE(s.boxed_strokes, static_cast<int>(s.boxed.size())) << c.what;
    for (const auto& b : s.boxed) {
      EXPECT_FALSE(b.shots.empty()) << c.what;
      const int col = b.cell % 40, row = b.cell / 40;
      EXPECT_TRUE(col >= c.first_col && col <= c.last_col && row == c.row)
          << c.what << ": " << tools::hole_check::grid_cell_text(b.cell);
    }
    // Under the hole's line, and on its picture: the cells marked in the putter's colour and
    // the share named in the label.
    std::string lines;
    for (const auto& l : tools::hole_check::shot_lines(r)) lines += l + "\n";
    EXPECT_NE(lines.find("  boxes the ball in: tee "), std::string::npos) << lines;
    ASSERT_TRUE(r.picture) << c.what;
    const std::size_t at = static_cast<std::size_t>(4 * c.row * 320 + 8 * c.first_col);
    EXPECT_EQ(r.picture->pixels[at], 2) << c.what;
    EXPECT_NE(tools::screen_rows(*r.picture)[22].find("BOXED"), std::string::npos) << c.what;
  }
}

TEST(GolfHoles, TheTextCheckNamesEachFault) {
  const std::string header = "101,2,20,8,1,20,34";
  struct Case {
    std::string text, problem;
  };
  const std::vector<Case> cases = {
      {header + "\nH,1,39,1\n", "CR LF"},
      {crlf({header, "H,1,39,1"}) + "\r\n", "blank"},
      {crlf({header}) + "H,1,39,1", "no CR LF"},
      {crlf({"101,2.5,20,8,1,20,34"}), "\"2.5\" is not a whole number"},
      {crlf({"101,2,20,8,1,20"}), "header has 6"},
      {crlf({header, "X,1,2,3"}), "\"X\" is not a record type"},
      {crlf({header, "h,1,2,3"}), "\"h\" is not a record type"},
      {crlf({header, "H,1,2"}), "cut short"},
      {crlf({header, "V,1,1.5,3"}), "\"1.5\" is not a whole number"},
      {crlf({header, "H,30,45,3"}), "off the grid"},
      {crlf({header, "H,1,30000,3"}), "30000 is out of range (cells are 0 to 39)"},
      {crlf({header, "V,-1,3,5"}), "-1 is out of range"},
      {crlf({"101,2,20,8,1,20,99999"}), "\"99999\" is out of range (-32768 to 32767)"},
      {crlf({header, "D,1,5,1,99999999999999999999,1"}), "is out of range"},
      {crlf({header, "D,36,41,1,30,1"}), "off the grid"},
      {crlf({header, "D,1,5,0,3,1"}), "column step"},
      {crlf({header, "D,1,5,1,3,2"}), "row step"},
  };
  for (const Case& c : cases) {
    const auto problems = tools::hole_check::check_text(c.text);
    EXPECT_NE(joined(problems).find(c.problem), std::string::npos) << c.text << " gave: " << joined(problems);
  }
  EXPECT_TRUE(tools::hole_check::check_text(crlf({header, "H,1,39,1", "D,14,10,-1,20,-1"})).empty());
  // Whatever follows an end-of-text mark is never read.
  EXPECT_TRUE(tools::hole_check::check_text(crlf({header, "V,1,39,1"}) + "\x1a\x1a junk").empty());
}

TEST(GolfHoles, TheLoadedHoleIsCheckedForItsCellsItsParAndAWayIn) {
  test_support::ScratchDir dir;
  // A small walled room round the tee, with the cup in it unless a case moves it.
  const std::vector<std::string> room = {"H,10,30,28", "H,10,30,38", "V,28,38,10", "V,28,38,30"};
  auto hole = [&room](const std::string& header, const std::vector<std::string>& more = {}) {
    std::vector<std::string> lines{header};
    lines.insert(lines.end(), room.begin(), room.end());
    lines.insert(lines.end(), more.begin(), more.end());
    return crlf(lines);
  };
  // The spiral of the first course, which takes three strokes, given par 2.
  std::string spiral = test_support::read_file(fs::path(DATA_DIR) / "HOLE18.DAT");
  ASSERT_TRUE(spiral.starts_with("118,4,"));
  struct Case {
    std::string text, problem;
  };
  const std::vector<Case> cases = {
      {hole("101,2,20,31,3,19,35"), ""},
      {hole("101,6,20,31,3,19,35"), "par 6 is not 2 to 5"},
      {hole("101,2,20,31,3,19,35", {"H,20,20,35"}), "tee cell (20,35) is not open"},
      {hole("101,2,20,31,3,19,35", {"H,18,22,31"}), "cup (20,31) is on a wall"},
      {hole("101,2,20,40,1,20,35"), "cup (20,40) is outside"},
      {hole("101,2,20,31,1,0,35"), "tee cell (0,35) is outside"},
      // The cup shut in a box of its own.
      {hole("101,3,20,8,3,19,35", {"H,19,21,7", "H,19,21,9", "V,7,9,19", "V,7,9,21"}), "not holed"},
      {spiral.replace(0, 5, "118,2"), "needs 3 strokes, above par"},
      {"101,2,20,31\r\n", "header has 4"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const fs::path file = dir.path() / ("case" + std::to_string(i) + ".dat");
    test_support::write_file(file, cases[i].text);
    const std::vector<fs::path> files{file};
    const HoleReport r = tools::hole_check::check_all(files).front();
    if (cases[i].problem.empty()) {
      EXPECT_TRUE(r.ok()) << tools::hole_check::report_line(r);
      EXPECT_GE(r.fewest, 1);
    } else {
      EXPECT_NE(joined(r.problems).find(cases[i].problem), std::string::npos)
          << cases[i].text << " gave: " << tools::hole_check::report_line(r);
    }
  }
}

// The editor page hands the checker a hole's bytes, not a file: the report is the file's, and
// bytes no hole file holds are refused without a check.
TEST(GolfHoles, BytesAreCheckedAsTheFileHoldingThemIs) {
  test_support::ScratchDir dir;
  const fs::path file = dir.path() / "HOLE7.DAT";
  const std::string text = test_support::read_file(fs::path(DATA_DIR) / "HOLE7.DAT");
  test_support::write_file(file, text);
  const HoleReport from_file = tools::hole_check::check_file(file);
  const HoleReport from_bytes = tools::hole_check::check_bytes(file.string(), text);
  EXPECT_EQ(tools::hole_check::report_line(from_bytes), tools::hole_check::report_line(from_file));
  EXPECT_EQ(tools::hole_check::shot_lines(from_bytes), tools::hole_check::shot_lines(from_file));

  const HoleReport huge = tools::hole_check::check_bytes("huge", std::string((1 << 20) + 1, '1'));
  ASSERT_FALSE(huge.ok());
  EXPECT_NE(huge.problems.front().find("too large for a hole file"), std::string::npos) << huge.problems.front();
  EXPECT_TRUE(huge.tees.empty());
}

}  // namespace
