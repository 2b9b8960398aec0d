#pragma once
// Checks hole files the way the game will meet them: the text layout, the header values, and
// whether the hole can be holed, found by playing shots with the game's own roll on the loaded
// hole.
#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace golf::hole_check {

// The text form of a hole file: CR LF line ends, no blank line, the file ending right after the
// last line end, seven whole header numbers, then H/V/D records of whole numbers whose cells lie
// on the 40 x 40 grid. Returns the problems found; empty when the text is good.
std::vector<std::string> check_text(std::string_view bytes);

struct TeeResult {
  int col = 0;
  int fewest = 0;  // fewest strokes found from this tee column; 0 when none within the limit
};

struct HoleReport {
  std::string name;                   // the file as named to the checker
  std::vector<std::string> problems;  // empty when the hole is good
  int reference = 0;
  int par = 0;
  std::vector<TeeResult> tees;  // one entry per tee column, when the hole got as far as the search
  int fewest = 0;               // the worst tee column's fewest strokes; 0 when any has none
  bool ok() const { return problems.empty(); }
};

// Strokes searched beyond par before a hole counts as not holeable.
inline constexpr int extra_strokes = 2;

// Checks one hole file: its text, then loaded with the game's loader (as hole file 1 in a
// private folder) and searched for the fewest strokes from every tee column. Needs an open
// services::Session; leaves the golf state with the hole's header values.
HoleReport check_hole(const std::filesystem::path& file);

// Fewest strokes that hole the loaded hole from the ball on (tee_col, tee_row), trying every
// direction and key from every resting place reached, up to `max_strokes`; 0 when none holes.
int fewest_strokes(int tee_col, int tee_row, int max_strokes);

// One line for the report: the name, reference, par, the fewest strokes per tee column, and
// "ok" or the problems.
std::string report_line(const HoleReport& report);

// The files a "--dir DIR" run checks: HOLE1.DAT ... HOLE36.DAT in DIR.
std::vector<std::filesystem::path> hole_files_in(const std::filesystem::path& dir);

// Checks the files on a headless machine of its own, one report per file.
std::vector<HoleReport> check_all(std::span<const std::filesystem::path> files);

// The whole tool: checks the files on a headless machine of its own, prints one line per file
// to `out` and returns 0 when every file is good, 1 otherwise.
int check_files(std::span<const std::filesystem::path> files, std::ostream& out);

}  // namespace golf::hole_check
