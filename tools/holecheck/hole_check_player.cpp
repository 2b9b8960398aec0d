// Every stroke from every cell a ball can reach, played with the game's own roll, and what a
// good human player makes of them.
#include "tools/holecheck/hole_check_player.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "golf/state.h"
#include "tools/holecheck/hole_cells.h"
#include "tools/holecheck/hole_strokes.h"

namespace tools::hole_check {

namespace {

using golf::grid_size;

// The expected strokes given to a place from which the cup cannot be reached, and the point at
// which the estimate stops refining.
constexpr double lost_strokes = 99;
constexpr double settled = 1e-6;
constexpr int most_sweeps = 2000;

std::string opening_text(const Ending& e) {
  if (e.opened < 0) return "leaves the ball off the course";
  const std::string where = grid_cell_text(e.opened);
  switch (e.end) {
    case End::back_to_tee: return "erases wall cell " + where + " and sends the ball to the tee";
    case End::off_course: return "leaves the ball off the course, wall cell " + where + " erased";
    case End::rests: return e.cell == e.opened ? "leaves the ball on wall cell " + where : "erases wall cell " + where;
    case End::holed: return "erases wall cell " + where + " on its way into the cup";
  }
  return {};
}

// The stroke that first brought the ball to a cell, and where it was played from.
struct Arrival {
  std::size_t from = 0;
  Shot shot;
  int tee_col = 0;
  bool tee = false;  // the cell is a tee cell: no stroke led here
};

std::vector<Shot> strokes_to(const std::vector<Arrival>& arrivals, std::size_t place, Shot last) {
  std::vector<Shot> shots{last};
  for (; !arrivals[place].tee; place = arrivals[place].from) shots.push_back(arrivals[place].shot);
  std::reverse(shots.begin(), shots.end());
  return shots;
}

// The share of strokes struck with `played` when `meant` is the key aimed for.
double key_share(int meant, int played) {
  if (meant == played) return meant == 1 || meant == keys ? 1 - key_miss_share / 2 : 1 - key_miss_share;
  return std::abs(meant - played) == 1 ? key_miss_share / 2 : 0;
}

class Study {
 public:
  Study(StrokeTable& table, int first_col, int span, int tee_row) : table_(table) {
    for (int col = first_col; col < first_col + span; ++col) {
      tees_.push_back(cell_of(static_cast<float>(col), static_cast<float>(tee_row)));
    }
  }

  HoleStudy run() {
    HoleStudy result;
    explore(result);
    find_dead(result);
    estimate(result);
    return result;
  }

 private:
  // Breadth first from every tee over every stroke and every pop-out sample.
  void explore(HoleStudy& result) {
    arrivals_.assign(cells, {});
    reached_.assign(cells, false);
    std::vector<std::size_t> queue;
    for (std::size_t i = 0; i < tees_.size(); ++i) {
      const std::size_t tee = tees_[i];
      if (reached_[tee]) continue;
      reached_[tee] = true;
      arrivals_[tee] = {0, {}, static_cast<int>(tee % grid_size), true};
      queue.push_back(tee);
    }
    for (std::size_t q = 0; q < queue.size(); ++q) {
      const std::size_t place = queue[q];
      const auto& strokes = table_.from(place);
      bool reported = false, boxed_reported = false;
      for (std::size_t s = 0; s < shots_per_cell; ++s) {
        const Shot shot{static_cast<int>(s) / keys + 1, static_cast<int>(s) % keys + 1};
        for (const Ending& e : strokes[s].endings) {
          if (e.opened >= 0 || e.end == End::off_course) {
            ++result.opening_strokes;
            if (!reported) {
              result.openings.push_back({tee_of(place), strokes_to(arrivals_, place, shot), opening_text(e)});
              reported = true;
            }
            continue;
          }
          if (e.end == End::rests && e.boxed) {
            ++result.boxed_strokes;
            result.boxed_cells.push_back(e.cell);
            if (!boxed_reported) {
              result.boxed.push_back({tee_of(place), strokes_to(arrivals_, place, shot), e.cell});
              boxed_reported = true;
            }
          }
          if (e.end != End::rests || reached_[static_cast<std::size_t>(e.cell)]) continue;
          const auto rest = static_cast<std::size_t>(e.cell);
          reached_[rest] = true;
          arrivals_[rest] = {place, shot, tee_of(place), false};
          queue.push_back(rest);
        }
      }
    }
    auto& boxed = result.boxed_cells;
    std::sort(boxed.begin(), boxed.end());
    boxed.erase(std::unique(boxed.begin(), boxed.end()), boxed.end());
    places_ = std::move(queue);
    result.reachable_cells = static_cast<int>(places_.size());
  }

  int tee_of(std::size_t place) const { return arrivals_[place].tee_col; }

  // The places from which some run of strokes holes the ball; every tee is taken as one of them
  // while a stroke back to the tee is followed, then checked itself.
  void find_dead(HoleStudy& result) {
    can_hole_.assign(cells, false);
    for (bool changed = true; changed;) {
      changed = false;
      for (std::size_t place : places_) {
        if (can_hole_[place]) continue;
        for (const Stroke& stroke : table_.from(place)) {
          for (const Ending& e : stroke.endings) {
            if (e.end == End::holed || (e.end == End::rests && can_hole_[static_cast<std::size_t>(e.cell)])) {
              can_hole_[place] = true;
            }
          }
          if (can_hole_[place]) break;
        }
        changed = changed || can_hole_[place];
      }
    }
    const bool tees_hole = std::all_of(tees_.begin(), tees_.end(), [this](std::size_t t) { return can_hole_[t]; });
    for (std::size_t place : places_) {
      if (!can_hole_[place]) {
        // A place whose only way on is back to the tee is not lost when the tees are not.
        bool to_tee = false;
        for (const Stroke& stroke : table_.from(place)) {
          for (const Ending& e : stroke.endings) to_tee = to_tee || e.end == End::back_to_tee;
        }
        if (!(to_tee && tees_hole)) result.dead_cells.push_back(static_cast<int>(place));
      }
    }
    std::sort(result.dead_cells.begin(), result.dead_cells.end());
  }

  // What an ending costs from there on, in expected strokes.
  double cost(const Ending& e, const std::vector<double>& value, std::size_t tee) const {
    switch (e.end) {
      case End::holed: return 0;
      case End::rests: return value[static_cast<std::size_t>(e.cell)];
      case End::back_to_tee: return value[tee];
      case End::off_course: return lost_strokes;
    }
    return lost_strokes;
  }

  double mean_cost(const Stroke& s, const std::vector<double>& value, std::size_t tee) const {
    double sum = 0;
    for (const Ending& e : s.endings) sum += cost(e, value, tee);
    return sum / static_cast<double>(s.endings.size());
  }

  // The expected strokes from each place for a player who always plays the planned stroke
  // with the least expected strokes after it, found by refining from nothing until settled;
  // then how many of those strokes box the ball in.
  TeeEstimate expected_from(std::size_t tee) {
    std::vector<double> value(cells, 0);
    for (std::size_t place : places_) {
      if (!can_hole_[place]) value[place] = lost_strokes;
    }
    for (int sweep = 0; sweep < most_sweeps; ++sweep) {
      double change = 0;
      for (std::size_t place : places_) {
        if (!can_hole_[place]) continue;
        const double best = std::min(lost_strokes, 1 + best_plan(place, value, tee).expected);
        change = std::max(change, std::abs(best - value[place]));
        value[place] = best;
      }
      if (change < settled) break;
    }
    const double boxed = boxed_from(tee, value);
    return {static_cast<int>(tee % grid_size), value[tee], value[tee] > 0 ? boxed / value[tee] : 0};
  }

  // The expected number of strokes that box the ball in, from the tee to the cup, for the
  // player whose plans `value` gives: the planned key and its neighbours as often as struck.
  double boxed_from(std::size_t tee, const std::vector<double>& value) const {
    std::vector<Shot> plans(cells);
    for (std::size_t place : places_) {
      if (can_hole_[place]) plans[place] = best_plan(place, value, tee).shot;
    }
    std::vector<double> boxed(cells, 0);
    for (int sweep = 0; sweep < most_sweeps; ++sweep) {
      double change = 0;
      for (std::size_t place : places_) {
        if (!can_hole_[place]) continue;
        const auto& strokes = table_.cached(place);
        const Shot plan = plans[place];
        double expected = 0;
        for (int played = std::max(1, plan.key - 1); played <= std::min(keys, plan.key + 1); ++played) {
          expected +=
              key_share(plan.key, played) * mean_boxed(strokes[shot_index({plan.direction, played})], boxed, tee);
        }
        change = std::max(change, std::abs(expected - boxed[place]));
        boxed[place] = expected;
      }
      if (change < settled) break;
    }
    return boxed[tee];
  }

  static double mean_boxed(const Stroke& s, const std::vector<double>& boxed, std::size_t tee) {
    double sum = 0;
    for (const Ending& e : s.endings) {
      if (e.boxed) sum += 1;
      if (e.end == End::rests) sum += boxed[static_cast<std::size_t>(e.cell)];
      if (e.end == End::back_to_tee) sum += boxed[tee];
    }
    return sum / static_cast<double>(s.endings.size());
  }

  struct Plan {
    Shot shot;
    double expected = lost_strokes;  // strokes expected after it
  };

  // The stroke aimed for from a place: the least expected strokes after it, among the planned
  // strokes when there are any.
  Plan best_plan(std::size_t place, const std::vector<double>& value, std::size_t tee) const {
    const auto& strokes = table_.cached(place);
    Plan best_planned, best_any;
    for (int d = 1; d <= directions; ++d) {
      std::array<double, keys + 1> key_cost{};
      for (int k = 1; k <= keys; ++k)
        key_cost[static_cast<std::size_t>(k)] = mean_cost(strokes[shot_index({d, k})], value, tee);
      for (int k = 1; k <= keys; ++k) {
        double expected = 0;
        for (int played = std::max(1, k - 1); played <= std::min(keys, k + 1); ++played) {
          expected += key_share(k, played) * key_cost[static_cast<std::size_t>(played)];
        }
        if (expected < best_any.expected) best_any = {{d, k}, expected};
        if (strokes[shot_index({d, k})].contacts <= planned_contacts && expected < best_planned.expected) {
          best_planned = {{d, k}, expected};
        }
      }
    }
    return best_planned.expected < lost_strokes ? best_planned : best_any;
  }

  void estimate(HoleStudy& result) {
    double sum = 0, low = lost_strokes, high = 0;
    for (std::size_t tee : tees_) {
      const TeeEstimate t = expected_from(tee);
      result.tees.push_back(t);
      result.boxed_share = std::max(result.boxed_share, t.boxed);
      const double strokes = t.strokes;
      sum += strokes;
      low = std::min(low, strokes);
      high = std::max(high, strokes);
    }
    result.estimate = sum / static_cast<double>(tees_.size());
    result.spread = high - low;
  }

  StrokeTable& table_;
  std::vector<std::size_t> tees_;
  std::vector<Arrival> arrivals_;
  std::vector<bool> reached_;
  std::vector<bool> can_hole_;
  std::vector<std::size_t> places_;
};

}  // namespace

std::string grid_cell_text(int index) {
  return "(" + std::to_string(index % grid_size) + "," + std::to_string(index / grid_size) + ")";
}

HoleStudy study_hole(StrokeTable& table, int first_col, int span, int tee_row) {
  return Study(table, first_col, span, tee_row).run();
}

}  // namespace tools::hole_check
