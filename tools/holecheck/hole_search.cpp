// Breadth first over the places the ball comes to rest, each stroke played with the game's
// own roll on the loaded hole.
#include "tools/holecheck/hole_search.h"

#include <algorithm>
#include <array>

#include "golf/state.h"
#include "tools/holecheck/hole_cells.h"
#include "tools/holecheck/hole_strokes.h"

namespace tools::hole_check {

namespace {

using golf::grid_size;

using golf::wall_cell;
constexpr int first_course_cell = 1;
constexpr int last_course_cell = grid_size - 1;

constexpr std::array<std::string_view, directions> compass = {"N", "NNW", "NW", "WNW", "W", "WSW", "SW", "SSW",
                                                              "S", "SSE", "SE", "ESE", "E", "ENE", "NE", "NNE"};

// How many cells a walk from the cup to each open cell takes, round the walls.
std::vector<int> walk_from_cup(const golf::GolfState& game, const Map& walls) {
  constexpr int far = grid_size * grid_size;
  std::vector<int> distance(cells, far);
  const std::size_t cup = cell_of(game.cup_col, game.cup_row);
  std::vector<std::size_t> queue{cup};
  distance[cup] = 0;
  for (std::size_t i = 0; i < queue.size(); ++i) {
    const std::size_t c = queue[i];
    const std::size_t col = c % grid_size, row = c / grid_size;
    for (const std::size_t n : {c - 1, c + 1, c - grid_size, c + grid_size}) {
      const bool beside = (n == c - 1 && col > first_course_cell) || (n == c + 1 && col < last_course_cell) ||
                          (n == c - grid_size && row > first_course_cell) ||
                          (n == c + grid_size && row < last_course_cell);
      if (beside && walls[n] != wall_cell && distance[n] == far) {
        distance[n] = distance[c] + 1;
        queue.push_back(n);
      }
    }
  }
  return distance;
}

// The stroke that first brought the ball to rest on a cell, and where it was played from.
struct Arrival {
  std::size_t from = 0;
  Shot shot;
};

std::vector<Shot> strokes_to(const std::vector<Arrival>& arrivals, std::size_t tee, std::size_t place, Shot last) {
  std::vector<Shot> shots{last};
  for (; place != tee; place = arrivals[place].from) shots.push_back(arrivals[place].shot);
  std::reverse(shots.begin(), shots.end());
  return shots;
}

// The first stroke that holes gives the fewest strokes. Within a round the places nearest the
// cup and the weak shots go first, so the holing stroke of the last round is met early. A stroke
// whose ball pops out of the cup leads nowhere: where it ends was drawn at random.
std::vector<Shot> search(StrokeTable& table, const std::vector<int>& to_cup, int tee_col, int tee_row,
                         int max_strokes) {
  const std::size_t tee = cell_of(static_cast<float>(tee_col), static_cast<float>(tee_row));
  std::vector<bool> seen(cells);
  std::vector<Arrival> arrivals(cells);
  std::vector<std::size_t> frontier{tee};
  seen[tee] = true;
  for (int strokes = 1; strokes <= max_strokes && !frontier.empty(); ++strokes) {
    std::vector<std::size_t> next;
    for (std::size_t place : frontier) {
      const std::vector<Stroke>& played = table.from(place);
      for (int key = 1; key <= keys; ++key) {
        for (int direction = 1; direction <= directions; ++direction) {
          const Shot shot{direction, key};
          const Stroke& stroke = played[shot_index(shot)];
          if (stroke.by_chance()) continue;
          const Ending& e = stroke.endings.front();
          if (e.end == End::holed) return strokes_to(arrivals, tee, place, shot);
          if (e.end != End::rests && e.end != End::back_to_tee) continue;
          const std::size_t rest = e.end == End::back_to_tee ? tee : static_cast<std::size_t>(e.cell);
          if (!seen[rest]) {
            seen[rest] = true;
            arrivals[rest] = {place, shot};
            next.push_back(rest);
          }
        }
      }
    }
    std::stable_sort(next.begin(), next.end(),
                     [&to_cup](std::size_t a, std::size_t b) { return to_cup[a] < to_cup[b]; });
    frontier = std::move(next);
  }
  return {};
}

}  // namespace

std::string_view compass_point(int direction) {
  if (direction < 1 || direction > directions) return {};
  return compass[static_cast<std::size_t>(direction - 1)];
}

char key_name(int key) { return key == keys ? '0' : static_cast<char>('0' + key); }

std::string shots_text(std::span<const Shot> shots) {
  std::string text;
  for (const Shot& shot : shots) {
    if (!text.empty()) text += ", ";
    text += std::string(compass_point(shot.direction)) + ' ' + key_name(shot.key);
  }
  return text;
}

std::vector<TeeResult> search_tees(const golf::GolfState& hole, StrokeTable& table, int first_col, int span,
                                   int tee_row, int max_strokes) {
  const std::vector<int> to_cup = walk_from_cup(hole, table.walls());
  std::vector<TeeResult> results;
  for (int col = first_col; col < first_col + span; ++col) {
    TeeResult result{col, 0, search(table, to_cup, col, tee_row, max_strokes)};
    result.fewest = static_cast<int>(result.shots.size());
    results.push_back(std::move(result));
  }
  return results;
}

}  // namespace tools::hole_check
