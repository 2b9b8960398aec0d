// Each stroke played from a clean start: the hole's walls, the cup drawn, and the generator in
// a state the seed alone gives, so that a stroke that draws a random number is told apart from
// one that draws none.
#include "tools/holecheck/hole_strokes.h"

#include "golf/ball.h"
#include "golf/course.h"
#include "golf/state.h"
#include "platform/headless/quiet.h"
#include "services/numbers.h"
#include "services/session.h"

namespace tools::hole_check {

namespace {

constexpr int first_seed = 1;
constexpr float state_scale = 16777216.0f;  // the generator's 24-bit state over its draw
constexpr std::uint32_t low_byte = 0xFF;
// Any stroke count but 1 keeps the hole-in-one tune out of a holed stroke.
constexpr int any_later_stroke = 2;

using FirstDraws = std::array<float, first_seed + pop_out_samples>;

// Drawn once, on a machine of their own, so that no game's generator is moved by them.
const FirstDraws& first_draws() {
  static const auto draws = [] {
    platform::QuietPlatform host("the first draws are taken without keys");
    services::Session session(host);
    auto& m = session.machine();
    FirstDraws d{};
    for (std::size_t seed = 0; seed < d.size(); ++seed) {
      while ((static_cast<std::uint32_t>(services::random_unit(m) * state_scale) & low_byte) != 0) {
      }
      services::seed_random(m, static_cast<int>(seed));
      d[seed] = services::random_unit(m);
    }
    return d;
  }();
  return draws;
}

}  // namespace

StrokeTable::StrokeTable(golf::Game& played_on, ClickCounter clicks)
    : game_(played_on), walls_(played_on.state.course_map), clicks_(std::move(clicks)) {
  auto& s = game_.state;
  s.sound_on = 1;
  s.current_player = 1;
  s.current_hole = 1;
  s.stroke_count = any_later_stroke;
}

StrokeTable::~StrokeTable() {
  game_.state.course_map = walls_;
  game_.state.sound_on = 0;
}

const std::vector<Stroke>& StrokeTable::from(std::size_t cell) {
  auto& strokes = table_[cell];
  if (!strokes) {
    strokes.emplace(shots_per_cell);
    for (int d = 1; d <= directions; ++d) {
      for (int k = 1; k <= keys; ++k) (*strokes)[shot_index({d, k})] = stroke(cell, {d, k});
    }
  }
  return *strokes;
}

Stroke StrokeTable::stroke(std::size_t cell, Shot shot) {
  Stroke s;
  const float first_draw = start_generator(first_seed);
  const long before = clicks_();
  s.endings.push_back(roll(cell, shot));
  s.contacts = static_cast<int>(clicks_() - before);
  if (services::random_unit(game_.m) == first_draw) return s;
  // The ball popped out: where it ends is drawn at random, so sample the draws.
  for (int seed = first_seed + 1; seed < first_seed + pop_out_samples; ++seed) {
    start_generator(seed);
    s.endings.push_back(roll(cell, shot));
  }
  return s;
}

Ending StrokeTable::roll(std::size_t cell, Shot shot) {
  const auto& g = game_.state;
  strike_from(game_, walls_, cell, shot);

  Ending e;
  if (g.ball_in_play == golf::BallInPlay::holed) {
    e.end = End::holed;
  } else if (g.ball_col == far_tee) {
    e.end = End::back_to_tee;
  } else if (golf::off_course(g.ball_col, g.ball_row)) {
    e.end = End::off_course;
  } else {
    e.cell = static_cast<std::int16_t>(cell_of(g.ball_col, g.ball_row));
    // A ball that runs out of strength is drawn where it stops. One boxed in by four wall hits
    // in a row was lifted at the start of the step that ended the stroke and never drawn again.
    e.boxed = g.course_map[static_cast<std::size_t>(e.cell)] != golf::ball_cell;
  }
  for (std::size_t i = 0; i < cells; ++i) {
    const bool erased = walls_[i] == golf::wall_cell && g.course_map[i] != golf::wall_cell;
    const bool lies_on_wall =
        e.end == End::rests && i == static_cast<std::size_t>(e.cell) && walls_[i] == golf::wall_cell;
    if (erased || lies_on_wall) {
      e.opened = static_cast<std::int16_t>(i);
      break;
    }
  }
  return e;
}

// Puts the generator in the state the seed alone gives: seeding leaves the low byte of the
// state as it was, so first the draws run on until it is 0 (each draw is the state over 2^24,
// and the low byte comes back to every value within 256 draws). Returns the first draw from
// there, so that a roll which draws nothing is told apart from one that draws.
float StrokeTable::start_generator(int seed) {
  while ((static_cast<std::uint32_t>(services::random_unit(game_.m) * state_scale) & low_byte) != 0) {
  }
  services::seed_random(game_.m, seed);
  return first_draws()[static_cast<std::size_t>(seed)];
}

}  // namespace tools::hole_check
