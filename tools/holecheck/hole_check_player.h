#pragma once
// The loaded hole studied shot by shot: every direction and key from every cell a ball can come
// to rest on, pop-outs sampled. From that table: the shots that open the course (a wall cell
// erased, a ball lifted onto a wall or off the course), the shots that leave the ball boxed in
// and unseen, the cells from which the cup can no longer be reached, and the strokes a good
// human player takes.
#include <string>
#include <vector>

#include "tools/holecheck/hole_search.h"
#include "tools/holecheck/hole_strokes.h"

namespace tools::hole_check {

// The player the estimate is made for: perfect aim, but the strength key one off (one below or
// one above, equally often) on this share of strokes; at "1" and "0" only the one neighbour can
// be hit, on half that share. Shots are planned only where the intended roll meets at most
// `planned_contacts` walls.
inline constexpr double key_miss_share = 0.4;
inline constexpr int planned_contacts = 2;

// A stroke that leaves the hole changed or the ball where no stroke can be played, with the
// strokes from a tee that lead to it.
struct OpeningShot {
  int tee_col = 0;
  std::vector<Shot> shots;  // from the tee, the last one the faulty stroke
  std::string what;         // "erases wall cell (39,23) and sends the ball to the tee"
};

// A stroke that ends by the four-rebound rule: the ball, boxed in, stays on its cell undrawn
// until the next stroke, so to the player it has vanished. With the strokes from a tee that
// lead to it.
struct BoxedStroke {
  int tee_col = 0;
  std::vector<Shot> shots;  // from the tee, the last one the stroke that boxes the ball in
  int cell = 0;             // grid index of the cell the ball is left on
};

struct TeeEstimate {
  int col = 0;
  double strokes = 0;  // expected strokes of the player above from this tee column
  double boxed = 0;    // the share of those strokes, planned and mis-hit, that box the ball in
};

struct HoleStudy {
  int reachable_cells = 0;
  std::vector<OpeningShot> openings;  // the first one met from each place, one per place
  int opening_strokes = 0;            // all strokes that open the course, from every place
  std::vector<int> dead_cells;        // grid indexes (row * 40 + column), reachable but lost
  std::vector<TeeEstimate> tees;
  double estimate = 0;             // averaged over the tee columns
  double spread = 0;               // worst tee column's estimate less the best one's
  std::vector<BoxedStroke> boxed;  // the first one met from each place, one per place
  int boxed_strokes = 0;           // all strokes that box the ball in, from every place
  std::vector<int> boxed_cells;    // grid indexes where they leave the ball, in order
  double boxed_share = 0;          // the worst tee column's share of strokes that box the ball in
};

// Studies the hole the table plays on for the tee columns given, playing what the table has not
// played yet.
HoleStudy study_hole(StrokeTable& table, int first_col, int span, int tee_row);

// "(12,30)" for a grid index.
std::string grid_cell_text(int index);

}  // namespace tools::hole_check
