// Breadth first over the places the ball comes to rest, each stroke played with the game's
// own roll on the loaded hole.
#include "tools/holecheck/hole_search.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "golf/ball.h"
#include "golf/course.h"
#include "golf/state.h"
#include "services/numbers.h"
#include "tools/holecheck/hole_cells.h"

namespace tools::hole_check {

namespace {

using golf::grid_size;

using golf::wall_cell;
constexpr int first_course_cell = 1;
constexpr int last_course_cell = grid_size - 1;
// Each stroke starts from this seed, so that a stroke which draws a random number is told
// apart from one that draws none.
constexpr int search_seed = 1;
// Seeding sets all of the generator's state but its low byte, which runs through all its 256
// values, one a draw, before it repeats.
constexpr int low_byte_period = 256;

constexpr std::array<std::string_view, directions> compass = {"N", "NNW", "NW", "WNW", "W", "WSW", "SW", "SSW",
                                                              "S", "SSE", "SE", "ESE", "E", "ENE", "NE", "NNE"};

// Where a stroke leaves the ball. Without the tee in it, the same stroke from the same place
// ends the same way for every tee column, so the outcomes are kept for the whole hole.
struct Outcome {
  enum class Kind : std::uint8_t {
    unplayed,
    holed,
    rests,
    back_to_tee,
    lost,      // stuck on the edge of the grid, where no stroke is played
    by_chance  // popped out of the cup: where it ends was drawn at random
  } kind = Kind::unplayed;
  std::int16_t cell = 0;
};

class ShotTable {
 public:
  ShotTable(golf::Game& played_on, const Map& walls)
      : game(played_on), walls_(walls), outcomes_(cells * shots_per_cell) {}

  const Outcome& play(std::size_t cell, Shot shot) {
    Outcome& o =
        outcomes_[cell * shots_per_cell + static_cast<std::size_t>((shot.direction - 1) * keys + shot.key - 1)];
    if (o.kind == Outcome::Kind::unplayed) o = strike(cell, shot);
    return o;
  }

 private:
  // One stroke from `cell`, and where it leaves the ball.
  Outcome strike(std::size_t cell, Shot shot) {
    const auto& s = game.state;
    const float first_draw = start_generator();
    strike_from(game, walls_, cell, shot);
    if (services::random_unit(game.m) != first_draw) return {Outcome::Kind::by_chance, 0};
    if (s.ball_in_play == golf::BallInPlay::holed) return {Outcome::Kind::holed, 0};
    if (s.ball_col == far_tee) return {Outcome::Kind::back_to_tee, 0};
    // A corner bounce can leave a stuck ball on the edge of the grid, where no stroke is played.
    if (golf::off_course(s.ball_col, s.ball_row)) return {Outcome::Kind::lost, 0};
    return {Outcome::Kind::rests, static_cast<std::int16_t>(cell_of(s.ball_col, s.ball_row))};
  }

  // Puts the generator in a state whose first draw is known: the draw the roll will meet
  // first, or the one after the roll when the roll drew none.
  float start_generator() {
    services::seed_random(game.m, search_seed);
    const float first_draw = services::random_unit(game.m);
    for (int i = 1; i < low_byte_period; ++i) services::random_unit(game.m);
    services::seed_random(game.m, search_seed);
    return first_draw;
  }

  golf::Game& game;
  Map walls_;
  std::vector<Outcome> outcomes_;
};

// How many cells a walk from the cup to each open cell takes, round the walls.
std::vector<int> walk_from_cup(const golf::Game& game, const Map& walls) {
  constexpr int far = grid_size * grid_size;
  std::vector<int> distance(cells, far);
  const std::size_t cup = cell_of(game.state.cup_col, game.state.cup_row);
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
// cup and the weak shots go first, so the holing stroke of the last round is met early.
std::vector<Shot> search(golf::Game& game, ShotTable& table, const std::vector<int>& to_cup, int tee_col, int tee_row,
                         int max_strokes) {
  const std::size_t tee = cell_of(static_cast<float>(tee_col), static_cast<float>(tee_row));
  std::vector<bool> seen(cells);
  std::vector<Arrival> arrivals(cells);
  std::vector<std::size_t> frontier{tee};
  seen[tee] = true;
  for (int strokes = 1; strokes <= max_strokes && !frontier.empty(); ++strokes) {
    game.state.stroke_count = strokes;
    std::vector<std::size_t> next;
    for (std::size_t place : frontier) {
      for (int key = 1; key <= keys; ++key) {
        for (int direction = 1; direction <= directions; ++direction) {
          const Shot shot{direction, key};
          const Outcome& o = table.play(place, shot);
          if (o.kind == Outcome::Kind::holed) return strokes_to(arrivals, tee, place, shot);
          if (o.kind != Outcome::Kind::rests && o.kind != Outcome::Kind::back_to_tee) continue;
          const std::size_t rest = o.kind == Outcome::Kind::back_to_tee ? tee : static_cast<std::size_t>(o.cell);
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

std::vector<TeeResult> search_tees(golf::Game& game, int first_col, int span, int tee_row, int max_strokes) {
  const Map walls = game.state.course_map;
  // Sound off, the first player on the first hole position: the search plays silently and
  // keeps no score that matters.
  game.state.sound_on = 0;
  game.state.current_player = 1;
  game.state.current_hole = 1;
  ShotTable table(game, walls);
  const std::vector<int> to_cup = walk_from_cup(game, walls);
  std::vector<TeeResult> results;
  for (int col = first_col; col < first_col + span; ++col) {
    TeeResult result{col, 0, search(game, table, to_cup, col, tee_row, max_strokes)};
    result.fewest = static_cast<int>(result.shots.size());
    results.push_back(std::move(result));
  }
  game.state.course_map = walls;
  return results;
}

}  // namespace tools::hole_check
