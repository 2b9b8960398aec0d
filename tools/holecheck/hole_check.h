#pragma once
// Checks hole files the way the game will meet them: the text layout, the header values, and
// whether the hole can be holed, found by playing shots with the game's own roll on the hole
// as the game's loader drew it.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frame.h"
#include "tools/holecheck/hole_check_player.h"
#include "tools/holecheck/hole_search.h"
#include "tools/holecheck/hole_text.h"

namespace tools::hole_check {

struct HoleReport {
  std::string name;                   // the file as named to the checker
  std::vector<std::string> problems;  // empty when the hole is good
  int reference = 0;
  int par = 0;
  std::vector<TeeResult> tees;  // one entry per tee column, when the hole got as far as the search
  int fewest = 0;               // the worst tee column's fewest strokes; 0 when any has none
  // Every stroke from every place a ball reaches, with a good human player's strokes; only when
  // the hole got as far as the search.
  std::optional<HoleStudy> study;
  // The hole as the game draws it (walls, cup, a ball on every tee cell) with a label below:
  // the file name, par and fewest strokes. Only when pictures were asked for.
  std::optional<platform::Frame> picture;
  bool ok() const { return problems.empty(); }
};

// Strokes searched beyond par before a hole counts as not holeable.
inline constexpr int extra_strokes = 2;
// How far the par may lie from the human estimate, rounded, before it counts as wrong.
inline constexpr int par_leeway = 1;
// The share of a good player's strokes, planned and mis-hit, from the worst tee column, that may
// leave the ball boxed in and unseen before the hole counts as wrong. Below it a player, who
// takes two to six strokes a hole, sees the ball vanish there less than once in 150 rounds.
inline constexpr double boxed_share_allowed = 0.001;

enum class Pictures { none, drawn };

// Checks one file on a quiet machine of its own: the text, then the hole loaded with the game's
// loader (from a private copy, as hole file 1) and searched for the fewest strokes from every
// tee column.
HoleReport check_file(const std::filesystem::path& file, Pictures pictures = Pictures::none);

// Checks one hole file's bytes, named `name` in the report, as check_file checks a file:
// for a caller that has the bytes and no file (the page's editor).
HoleReport check_bytes(std::string name, std::string_view bytes);

// One line for the report: the name, reference, par, the fewest strokes per tee column, the
// human estimate and its spread over the tee columns, and "ok" or the problems.
std::string report_line(const HoleReport& report);
// The strokes found from each tee column, one line each: "  tee 19: N 3, ENE 5  (human 2.4)";
// then each stroke that opens the course, each that leaves the ball boxed in, and the cells
// from which the cup is lost.
std::vector<std::string> shot_lines(const HoleReport& report);

// The files a folder holds for the game: HOLE1.DAT ... HOLE36.DAT in `dir`.
std::vector<std::filesystem::path> hole_files_in(const std::filesystem::path& dir);

}  // namespace tools::hole_check
