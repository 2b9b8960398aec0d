#pragma once
// Every stroke from a cell of the loaded hole, played once with the game's own roll and kept for
// the whole hole: the fewest-strokes search and the study of a good human player read the same
// table, so no stroke is rolled twice.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "golf/state.h"
#include "tools/holecheck/hole_cells.h"
#include "tools/holecheck/hole_search.h"

namespace tools::hole_check {

// Pop-out draws played for each stroke whose ball pops out of the cup.
inline constexpr int pop_out_samples = 12;

enum class End : std::uint8_t { holed, rests, back_to_tee, off_course };

// One way a stroke can end. A stroke whose ball pops out of the cup has several, one a sample.
struct Ending {
  End end = End::rests;
  std::int16_t cell = 0;     // where the ball rests
  std::int16_t opened = -1;  // a wall cell the stroke erased or left the ball on
  bool boxed = false;        // at rest, but stopped by the four-rebound rule and not drawn
};

struct Stroke {
  std::vector<Ending> endings;  // one, or pop_out_samples for a pop-out
  int contacts = 0;             // wall contacts of the first ending
  // Where a popped-out ball ends was drawn at random, so no player can count on it.
  bool by_chance() const { return endings.size() > 1; }
};

inline std::size_t shot_index(Shot shot) {
  return static_cast<std::size_t>((shot.direction - 1) * keys + shot.key - 1);
}

// The wall contacts counted so far: the caller's back end counts the clicks of wall hits, which
// the game sounds when sound is on.
using ClickCounter = std::function<long()>;

// Plays on the hole loaded in the golf state (walls in course_map, cup from the header), with
// sound on so that the clicks count the wall contacts, as the first player on the first hole
// position. When it goes, course_map is as it found it and sound is off.
class StrokeTable {
 public:
  StrokeTable(golf::Game& played_on, ClickCounter clicks);
  ~StrokeTable();
  StrokeTable(const StrokeTable&) = delete;
  StrokeTable& operator=(const StrokeTable&) = delete;

  // All strokes from a cell, indexed by shot_index, played the first time they are asked for.
  const std::vector<Stroke>& from(std::size_t cell);
  // The strokes of a cell already played.
  const std::vector<Stroke>& cached(std::size_t cell) const { return *table_[cell]; }
  const Map& walls() const { return walls_; }

 private:
  Stroke stroke(std::size_t cell, Shot shot);
  Ending roll(std::size_t cell, Shot shot);
  float start_generator(int seed);

  golf::Game& game_;
  Map walls_;
  ClickCounter clicks_;
  std::array<std::optional<std::vector<Stroke>>, cells> table_;
};

}  // namespace tools::hole_check
