// The title page: the lane and texts, the rolling ball's path, and the key that ends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "golf/state.h"
#include "golf/title.h"
#include "golf/title_ball.h"
#include "platform/font.h"
#include "platform/headless/headless.h"
#include "services/keyboard.h"
#include "services/screen.h"
#include "services/session.h"

namespace {

using golf::title::Ball;
using golf::title::Direction;
namespace title = golf::title;

struct Turn {
  int x, y;
  Direction direction;
};

std::vector<Turn> turns_from(Ball ball, std::size_t count) {
  std::vector<Turn> turns;
  for (int steps = 0; turns.size() < count && steps < 100000; ++steps) {
    const Ball next = title::step(ball);
    if (next.direction != ball.direction) {
      EXPECT_EQ(next.x, ball.x);  // a turn costs a step in place
      EXPECT_EQ(next.y, ball.y);
      turns.push_back({next.x, next.y, next.direction});
    }
    ball = next;
  }
  return turns;
}

TEST(GolfTitleBall, FirstTurnsFromTheSeededStart) {
  const std::vector<Turn> expected{
      {145, 82, title::up_right},     // on the left bar
      {226, 1, title::down_right},    // the top edge
      {419, 194, title::up_right},    // the bottom edge
      {499, 114, title::down_right},  // under the right bar
      {579, 194, title::up_right},    // the bottom edge
      {600, 173, title::up_left},     // the right edge
      {541, 114, title::down_left},   // under the right bar again
  };
  const std::vector<Turn> turns = turns_from(Ball{64, 1, title::down_right}, expected.size());
  ASSERT_EQ(turns.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(turns[i].x, expected[i].x);
    EXPECT_EQ(turns[i].y, expected[i].y);
    EXPECT_EQ(turns[i].direction, expected[i].direction);
  }
}

TEST(GolfTitleBall, CornersTurnVerticallyFirstThenHorizontally) {
  struct Case {
    Ball at;
    Direction first, second;
  };
  const Case cases[] = {
      {{600, 194, title::down_right}, title::up_right, title::up_left},
      {{1, 1, title::up_left}, title::down_left, title::down_right},
      // The inner corner where the left bar's end meets its top side.
      {{154, 82, title::down_left}, title::up_left, title::up_right},
      {{445, 114, title::up_right}, title::down_right, title::down_left},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at.x);
    const Ball once = title::step(c.at);
    const Ball twice = title::step(once);
    EXPECT_EQ(once.direction, c.first);
    EXPECT_EQ(twice.direction, c.second);
    EXPECT_EQ(twice.x, c.at.x);
    EXPECT_EQ(twice.y, c.at.y);
  }
}

TEST(GolfTitleBall, EndsOfTheBarsTurnOnlyBesideTheBars) {
  // Level with a bar the ball turns at its end; above or below the bars it passes that x.
  EXPECT_EQ(title::step({445, 100, title::down_right}).direction, title::down_left);
  EXPECT_EQ(title::step({445, 120, title::down_right}), (Ball{446, 121, title::down_right}));
  EXPECT_EQ(title::step({154, 90, title::up_left}).direction, title::up_right);
  EXPECT_EQ(title::step({154, 50, title::up_left}), (Ball{153, 49, title::up_left}));
}

// A back end that watches every picture handed to it: where the ball is drawn in each (by the
// difference from the page without the ball), and a key once enough pictures have been seen.
class WatchingPlatform final : public platform::Platform {
 public:
  WatchingPlatform(const platform::Frame* page, std::size_t key_after) : page_(page), key_after_(key_after) {}

  std::vector<std::pair<int, int>> drawn;  // top-left corners of the drawn ball, in order
  bool odd_difference = false;
  int shown_without_ball = 0;  // pictures without the ball between the first step and the key

  platform::Counts now() override { return now_; }
  platform::TimeOfDay time_of_day() override { return {12, 0, 0, 0}; }
  void present(const platform::Frame& frame) override {
    if (page_ == nullptr || frame.mode != 2 || frame.version == last_version_) return;
    last_version_ = frame.version;
    int min_x = 640, min_y = 200, max_x = -1, max_y = -1, count = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 640; ++x) {
        const std::size_t i = static_cast<std::size_t>(y * 640 + x);
        if (frame.pixels[i] != page_->pixels[i]) {
          min_x = std::min(min_x, x);
          max_x = std::max(max_x, x);
          min_y = std::min(min_y, y);
          max_y = std::max(max_y, y);
          ++count;
        }
      }
    }
    if (count == 0) {
      if (!drawn.empty() && !key_given_) ++shown_without_ball;
      return;
    }
    // The ball: 10 + 14 + 14 + 10 pixels in a box of 14 x 4 starting 2 pixels into its block.
    if (count != 48 || max_x - min_x != 13 || max_y - min_y != 3) odd_difference = true;
    drawn.emplace_back(min_x - 2, min_y);
  }
  std::optional<platform::KeyEvent> take_key() override {
    if (key_given_ || drawn.size() < key_after_) return std::nullopt;
    key_given_ = true;
    return platform::KeyEvent::character('x');
  }
  void sleep_until(platform::Counts deadline) override { now_ = std::max(now_, deadline); }
  void wait_for_key() override { throw platform::Stop{2, "no key"}; }
  void idle() override { now_ += platform::counts_from_ms(1); }
  void start_tone(const platform::ToneEntry&) override {}
  void stop_tones(platform::Counts) override {}
  void hold_after_error() override {}

 private:
  const platform::Frame* page_;
  std::size_t key_after_;
  platform::Counts now_ = 0;
  std::uint64_t last_version_ = 0;
  bool key_given_ = false;
};

// The title page as it stands when a key is already waiting: the roll ends at its first step.
// The game's state as the title left it goes to `kept` if given.
platform::Frame page_with_key_waiting(golf::GolfState* kept = nullptr) {
  platform::HeadlessPlatform host;
  services::Session session(host);
  auto& m = session.machine();
  golf::Game game(m);
  host.set_script({}, platform::counts_from_ms(1000));  // an empty poll then finds no key
  host.queue_keys({platform::KeyEvent::character('a')});
  golf::show_title(game);
  EXPECT_EQ(services::poll_key(m), "") << "the key that ends the title is consumed";
  if (kept != nullptr) *kept = game.state;
  return services::frame(m);
}

bool shows_text(const platform::Frame& frame, int row, int column, std::string_view text) {
  for (std::size_t k = 0; k < text.size(); ++k) {
    const platform::Glyph& g = platform::glyph(static_cast<std::uint8_t>(text[k]));
    const int x0 = 8 * (column - 1 + static_cast<int>(k));
    const int y0 = 8 * (row - 1);
    for (int dy = 0; dy < 8; ++dy) {
      for (int dx = 0; dx < 8; ++dx) {
        const bool dot = (g[static_cast<std::size_t>(dy)] >> (7 - dx)) & 1;
        if ((frame.pixels[static_cast<std::size_t>((y0 + dy) * 640 + x0 + dx)] != 0) != dot) {
          return false;
        }
      }
    }
  }
  return true;
}

int pixel(const platform::Frame& frame, int x, int y) { return frame.pixels[static_cast<std::size_t>(y * 640 + x)]; }

TEST(GolfTitle, PageHasTheTextsTheLaneAndTheFlag) {
  golf::GolfState kept;
  const platform::Frame page = page_with_key_waiting(&kept);
  EXPECT_EQ(page.mode, 2);
  EXPECT_EQ(kept.draw_colour, 3);
  EXPECT_TRUE(shows_text(page, 4, 27, "L U M A   M E M O R I A L"));
  EXPECT_TRUE(shows_text(page, 6, 29, "18 HOLE MINIATURE GOLF"));
  EXPECT_TRUE(shows_text(page, 8, 39, "3.0"));
  EXPECT_TRUE(shows_text(page, 20, 24, "AN ADVENTURE IN MINIATURE GOLFING"));
  EXPECT_TRUE(shows_text(page, 23, 28, "PRESS ANY KEY TO BEGIN..."));
  // The lane's outline, with an opening in each end between the bars.
  for (int x : {0, 300, 613}) {
    EXPECT_EQ(pixel(page, x, 0), 1) << x;
    EXPECT_EQ(pixel(page, x, 198), 1) << x;
  }
  EXPECT_EQ(pixel(page, 614, 0), 0);
  EXPECT_EQ(pixel(page, 0, 85), 1);
  EXPECT_EQ(pixel(page, 0, 99), 0);
  EXPECT_EQ(pixel(page, 613, 99), 0);
  EXPECT_EQ(pixel(page, 153, 99), 1);
  EXPECT_EQ(pixel(page, 460, 99), 1);
  EXPECT_EQ(pixel(page, 100, 113), 1);
  EXPECT_EQ(pixel(page, 154, 113), 0);
  // The flag: a pole from the ball at its foot, a box at its top.
  EXPECT_EQ(pixel(page, 300, 95), 1);
  EXPECT_EQ(pixel(page, 330, 90), 1);
  EXPECT_EQ(pixel(page, 331, 90), 0);
  EXPECT_EQ(pixel(page, 300 + 13, 108), 1);  // the ball at the foot of the pole
  EXPECT_EQ(pixel(page, 300 + 14, 108), 0);
  // The title keeps the ball for the game: 16 bits wide, 4 rows, the oval's rows.
  const auto bytes = kept.ball_sprite.bytes();
  const std::vector<int> expected{16, 0, 4, 0, 0x0F, 0xFC, 0x3F, 0xFF, 0x3F, 0xFF, 0x0F, 0xFC};
  ASSERT_EQ(bytes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(bytes[i], expected[i]) << i;
}

TEST(GolfTitle, EveryStepShowsTheBallOnItsPathUntilAKey) {
  const platform::Frame page = page_with_key_waiting();

  constexpr std::size_t steps = 650;  // past the seventh turn
  WatchingPlatform host(&page, steps);
  {
    services::Session session(host);
    auto& m = session.machine();
    golf::Game game(m);
    golf::show_title(game);
    EXPECT_EQ(services::poll_key(m), "");
    const platform::Frame& after = services::frame(m);
    EXPECT_TRUE(std::equal(page.pixels.begin(), page.pixels.end(), after.pixels.begin()))
        << "the ball is erased and passing over the page leaves it as it was";
  }
  EXPECT_FALSE(host.odd_difference);
  EXPECT_EQ(host.shown_without_ball, 0) << "a window drawing at its own rate would show flicker";
  ASSERT_EQ(host.drawn.size(), steps);
  Ball ball{64, 1, title::down_right};
  for (std::size_t i = 0; i < steps; ++i) {
    ASSERT_EQ(host.drawn[i], std::make_pair(ball.x, ball.y)) << "step " << i;
    ball = title::step(ball);
  }
}

TEST(GolfTitle, KeyWaitingBeforeTheRollEndsItWithoutShowingTheBall) {
  const platform::Frame page = page_with_key_waiting();
  WatchingPlatform host(&page, 0);
  {
    services::Session session(host);
    auto& m = session.machine();
    golf::Game game(m);
    golf::show_title(game);
  }
  EXPECT_TRUE(host.drawn.empty());
}

TEST(GolfTitle, ExtendedKeyEndsTheRollAndIsConsumedWhole) {
  platform::HeadlessPlatform host;
  services::Session session(host);
  auto& m = session.machine();
  golf::Game game(m);
  host.queue_keys({platform::KeyEvent::extended(platform::scan::f1), platform::KeyEvent::character('z')});
  golf::show_title(game);
  EXPECT_EQ(services::poll_key(m), "z");
}

}  // namespace
