#pragma once
// The search for the fewest strokes that hole the loaded hole, played with the game's own roll,
// and the strokes it found.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "golf/state.h"

namespace tools::hole_check {

inline constexpr int directions = 16;  // putter directions, 1 sending the ball up the screen
inline constexpr int keys = 10;        // strength keys "1" to "9" and "0", which strikes as 10

struct Shot {
  int direction = 1;  // 1-16
  int key = 1;        // 1-10
  friend bool operator==(const Shot&, const Shot&) = default;
};

struct TeeResult {
  int col = 0;
  int fewest = 0;           // fewest strokes found from this tee column; 0 when none holes
  std::vector<Shot> shots;  // the strokes, in order; empty when none holes
};

// The compass point a direction sends the ball toward, up the screen being north: "N" for 1,
// then counter-clockwise ("NNW", "NW", ...) as "." turns the putter. Empty outside 1-16.
std::string_view compass_point(int direction);
// The key that strikes with `key` strength: '1' to '9', and '0' for 10.
char key_name(int key);
// "N 3, ENE 5": the compass point and key of each stroke.
std::string shots_text(std::span<const Shot> shots);

class StrokeTable;

// Searches every tee column of the hole the table plays on (cup and tee from the header in
// `hole`) for the fewest strokes, up to `max_strokes`, trying every direction and key from every
// resting place reached. A stroke whose ball pops out of the cup counts for nothing: where it
// goes is drawn at random, so no player can count on it.
std::vector<TeeResult> search_tees(const golf::GolfState& hole, StrokeTable& table, int first_col, int span,
                                   int tee_row, int max_strokes);

}  // namespace tools::hole_check
