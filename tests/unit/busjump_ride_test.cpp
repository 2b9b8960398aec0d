// The ride: jumps and their outcomes, the throttle keys, the pacing, crashes and the win.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "busjump/pictures.h"
#include "services/error.h"
#include "services/graphics.h"
#include "services/screen.h"
#include "support/busjump_machine.h"

namespace busjump_test {
namespace {

using busjump::RunEnd;
using platform::Counts;

constexpr Counts subtick = platform::counts_per_subtick;

// Rows 1-24 of the picture end at pixel row 191; row 25 is the band below.
constexpr int text_row_height = 8;
constexpr int row_25_top = 192;

// `buses` is the number cleared before the ride and `buses_after` the number after it.
// `landed_at_x` stays empty both for a crash and for a ride that never leaves the ground.
struct JumpCase {
  const char* name;
  int buses;
  int throttle;
  RunEnd end;
  int end_x;
  int end_y;
  int buses_after;
  std::optional<int> landed_at_x;
};

// Adds expected pictures to the bus machine. They are drawn on the same screen the game uses, so a
// test must copy the picture it wants to check before it asks for an expected one.
class RideTest : public BusMachine {
 protected:
  // Pixel rows [top, bottom) of a picture.
  static Pixels band(const Pixels& pixels, int top, int bottom) {
    return Pixels(pixels.begin() + top * screen_width, pixels.begin() + bottom * screen_width);
  }

  // Row 25 as it looks with only `text` printed there from `column`.
  Pixels row_25_with(std::string_view text, int column) {
    services::clear_screen(m);
    services::locate(m, 25, column);
    services::print_text(m, text);
    return band(screen_pixels(services::frame(m)), row_25_top, screen_height);
  }

  // Draws the scene with the game's own calls, buses 0 up to `buses_standing` - 1. The screen is
  // cleared first because placing a bus where one stands removes it. draw_track also puts the bike
  // back at (10, 10), so positions must be checked before this is called.
  Pixels fresh_scene(int buses_standing) {
    services::clear_screen(m);
    busjump::draw_track(game);
    for (int k = 0; k < buses_standing; ++k) busjump::place_bus(game, k);
    return screen_pixels(services::frame(m));
  }
};

class JumpTest : public RideTest, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(JumpTest, RideFromTheBottomLaneEnds) {
  const JumpCase& c = GetParam();
  set_up_scene(c.buses);
  const RideResult result = ride_bottom_lane(c.throttle);
  EXPECT_EQ(result.end, c.end);
  EXPECT_EQ(result.bike_x, c.end_x);
  EXPECT_EQ(result.bike_y, c.end_y);
  EXPECT_EQ(result.buses_cleared, c.buses_after);
  EXPECT_EQ(result.landed_at_x, c.landed_at_x);
  EXPECT_EQ(game.state.crash_flag, c.end == RunEnd::crash ? 1 : 0);
}

// The bike starts at x 1 and moves by the throttle each step, so the throttle picks the take-off
// point: 10 gives 1, 11 and so on to 61, while 13 reaches 66 and 8 reaches 65. Both throttle 20
// rides come down at 221, which is a crash with no bus cleared and a landing with three. A ride
// off the lane ends at x 1, y 250, one lane height of 80 below the bottom lane's 170.
INSTANTIATE_TEST_SUITE_P(Rides, JumpTest,
                         ::testing::Values(
                             // Take-off at 61, top at 131, down at 181: 31 past the ramp is inside the limit of 40.
                             JumpCase{"t10_clear", 0, 10, RunEnd::off_bottom_lane, 1, 250, 1, 181},
                             JumpCase{"t13_too_far", 0, 13, RunEnd::crash, 196, 170, 0, std::nullopt},
                             JumpCase{"t20_too_far", 0, 20, RunEnd::crash, 221, 170, 0, std::nullopt},
                             JumpCase{"t20_over_four_buses", 3, 20, RunEnd::off_bottom_lane, 1, 250, 4, 221},
                             // So slow that the descent comes down on bus 0's outline.
                             JumpCase{"t2_onto_bus", 0, 2, RunEnd::crash, 133, 154, 0, std::nullopt},
                             // Coming down behind bus 1 onto its wheels: a lights-and-wheels pixel, not the outline.
                             JumpCase{"t3_onto_bus_1_wheel", 1, 3, RunEnd::crash, 148, 166, 1, std::nullopt},
                             // First position in the take-off zone is 65: the front wheel meets the ramp's foot.
                             JumpCase{"t8_into_ramp", 0, 8, RunEnd::crash, 65, 170, 0, std::nullopt},
                             JumpCase{"t16_into_ramp", 0, 16, RunEnd::crash, 65, 170, 0, std::nullopt},
                             JumpCase{"t40_off_screen", 8, 40, RunEnd::crash, 321, 170, 8, std::nullopt},
                             // 51 then 101: the zone is stepped over and there is no jump.
                             JumpCase{"t50_over_the_zone", 0, 50, RunEnd::off_bottom_lane, 1, 250, 0, std::nullopt},
                             // The zone's edges: 60 is in it (and the flight ends far out), 100 is past it.
                             JumpCase{"t59_from_the_zone_start", 0, 59, RunEnd::crash, 296, 170, 0, std::nullopt},
                             JumpCase{"t99_just_past_the_zone", 0, 99, RunEnd::off_bottom_lane, 1, 250, 0,
                                      std::nullopt}),
                         [](const ::testing::TestParamInfo<JumpCase>& p) { return std::string(p.param.name); });

struct KeyCase {
  const char* name;
  std::string keys;
  int throttle;
  int tone_frequency;
};

class ThrottleKeyTest : public RideTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ThrottleKeyTest, KeysMoveTheThrottleOneNotchAStep) {
  const KeyCase& c = GetParam();
  set_up_scene(0);
  std::vector<platform::KeyEvent> keys;
  for (char k : c.keys) keys.push_back(platform::KeyEvent::character(static_cast<std::uint8_t>(k)));
  host.queue_keys(keys);
  // One poll a step, so every key is read after as many steps as there are keys.
  for (std::size_t step = 0; step < c.keys.size() + 2; ++step) {
    ASSERT_FALSE(busjump::ride_step(game).has_value());
  }
  EXPECT_EQ(game.state.throttle, c.throttle);
  EXPECT_EQ(game.state.tone_frequency, c.tone_frequency);
}

// A 4 on a closed throttle is dropped rather than stored: "46" ends at 1, not 0. Keys other than 4
// and 6 use up a step but change nothing, so "6x5 6" ends at 2, with the tone at 40 + 2 * 2 = 44.
INSTANTIATE_TEST_SUITE_P(Keys, ThrottleKeyTest,
                         ::testing::Values(KeyCase{"closed_stays_closed", "4", 0, 40},
                                           KeyCase{"three_notches", "666", 3, 46}, KeyCase{"up_and_down", "664", 1, 42},
                                           KeyCase{"closed_then_open", "46", 1, 42},
                                           KeyCase{"other_keys_do_nothing", "6x5 6", 2, 44}),
                         [](const ::testing::TestParamInfo<KeyCase>& p) { return std::string(p.param.name); });

struct PoseCase {
  int throttle;
  std::span<const std::string_view> picture;
};

class PoseTest : public RideTest, public ::testing::WithParamInterface<PoseCase> {};

// The 20x21 area at (x, y) as picture text.
std::vector<std::string> area_rows(const platform::Frame& frame, int x, int y) {
  // The area is as large as the larger sprite, 20 pixels by 21 rows, and must lie wholly on the
  // screen: an index past the right edge would read the next row's pixels.
  std::vector<std::string> rows;
  for (int r = 0; r < 21; ++r) {
    std::string row;
    for (int c = 0; c < 20; ++c) {
      const int p = frame.pixels[static_cast<std::size_t>((y + r) * screen_width + x + c)];
      row += p == 0 ? '.' : static_cast<char>('0' + p);
    }
    rows.push_back(row);
  }
  return rows;
}

// Fills a picture out to the area's 20 by 21 with blanks so that the two can be compared row for
// row; the bike's picture is one row shorter and one pixel narrower than the wheelie's. An empty
// picture gives a blank area.
std::vector<std::string> padded(std::span<const std::string_view> picture) {
  std::vector<std::string> rows(21, std::string(20, '.'));
  for (std::size_t r = 0; r < picture.size(); ++r) rows[r].replace(0, picture[r].size(), picture[r]);
  return rows;
}

TEST_P(PoseTest, TheBikeShownOnTheRoadRidesOnItsBackWheelFromThrottle20) {
  const PoseCase& c = GetParam();
  set_up_scene(0);
  game.state.throttle = c.throttle;
  game.state.tone_frequency = 40 + 2 * c.throttle;
  // The step moves the bike before it draws it, so the place to watch is worked out from the old
  // x: one throttle's distance further on.
  const int x = game.state.bike_x + c.throttle;
  std::vector<std::vector<std::string>> shown;
  watcher.set_hook([&](const platform::Frame& f) {
    std::vector<std::string> rows = area_rows(f, x, game.state.bike_y);
    // Blank areas come from pictures handed over before the draw or after the erase; they are
    // dropped, and each one left must match the whole sprite.
    if (rows != padded({})) shown.push_back(std::move(rows));
  });
  ASSERT_FALSE(busjump::ride_step(game).has_value());
  watcher.set_hook(nullptr);
  ASSERT_FALSE(shown.empty());
  for (const auto& rows : shown) EXPECT_EQ(rows, padded(c.picture));
  // Erased again at the end of the step.
  EXPECT_EQ(area_rows(services::frame(m), x, game.state.bike_y)[0], std::string(20, '.'));
}

INSTANTIATE_TEST_SUITE_P(Poses, PoseTest,
                         ::testing::Values(PoseCase{19, busjump::bike_picture}, PoseCase{20, busjump::wheelie_picture}),
                         [](const ::testing::TestParamInfo<PoseCase>& param_info) {
                           return "throttle" + std::to_string(param_info.param.throttle);
                         });

// With throttle 0 the bike stays at the point where two lanes join, and each step swaps its side:
// from (1, 90) up to (300, 10), the end of the lane above, and then down again.
TEST_F(RideTest, ClosedThrottleAtALaneStartSwapsBetweenTheLaneEnds) {
  set_up_scene(0);
  game.state.bike_x = 1;
  game.state.bike_y = 90;
  ASSERT_FALSE(busjump::ride_step(game).has_value());
  EXPECT_EQ(game.state.bike_x, 300);
  EXPECT_EQ(game.state.bike_y, 10);
  ASSERT_FALSE(busjump::ride_step(game).has_value());
  EXPECT_EQ(game.state.bike_x, 1);
  EXPECT_EQ(game.state.bike_y, 90);
}

TEST_F(RideTest, AKeyIsReadOncePerStep) {
  set_up_scene(0);
  host.queue_keys(std::vector<platform::KeyEvent>(3, platform::KeyEvent::character('6')));
  int steps = 0;
  // The limit of 10 steps ends the loop if the keys are never read. Within it the throttle may not
  // run ahead of the steps, as it would if one step took two keys.
  while (game.state.throttle < 3 && steps < 10) {
    ASSERT_FALSE(busjump::ride_step(game).has_value());
    ++steps;
    EXPECT_LE(game.state.throttle, steps);
  }
  EXPECT_EQ(game.state.throttle, 3);
}

TEST_F(RideTest, EveryDrawAndEraseIsPacedByTheEngineToneAndItsGap) {
  set_up_scene(0);
  const std::size_t first = host.tones().size();
  ride_bottom_lane(10);  // a whole run with a jump and a landing
  const std::vector<platform::ToneEntry>& tones = host.tones();
  ASSERT_GT(tones.size() - first, 40u);
  ASSERT_EQ((tones.size() - first) % 2, 0u);
  // Each engine tone, at 40 + 2 * 10 = 60, lasts 16 subticks and its gap 32, so the next pair is
  // due after exactly 48. A pair that starts later would mean a wait from somewhere else.
  for (std::size_t i = first; i < tones.size(); i += 2) {
    SCOPED_TRACE(i);
    const platform::ToneEntry& engine = tones[i];
    const platform::ToneEntry& gap = tones[i + 1];
    EXPECT_EQ(engine.frequency, 60);
    EXPECT_EQ(engine.length, 16 * subtick);
    EXPECT_EQ(gap.frequency, 32767);
    EXPECT_EQ(gap.length, 32 * subtick);
    EXPECT_EQ(gap.start, engine.start + 16 * subtick);
    if (i + 2 < tones.size()) {
      EXPECT_EQ(tones[i + 2].start, engine.start + 48 * subtick);
    }
  }
}

TEST_F(RideTest, CrashShowsItsMessageBelowThePictureScrolledUpOneRow) {
  set_up_scene(0);
  ASSERT_EQ(ride_bottom_lane(8).end, RunEnd::crash);
  const Pixels before = screen_pixels(services::frame(m));
  const Counts start = host.now();
  const std::optional<platform::Frame> shown = frame_while([&] { busjump::crash(game); });
  const Counts took = host.now() - start;
  ASSERT_TRUE(shown.has_value());

  const Pixels during = screen_pixels(*shown);
  // The message moves the picture up by 8 pixel rows: what stood at row 8 is now at 0, and rows
  // 184 to 191 are left empty.
  EXPECT_EQ(band(during, 0, 184), band(before, text_row_height, 192));
  EXPECT_EQ(band(during, 184, 192), Pixels(8 * screen_width, 0));
  EXPECT_EQ(band(during, row_25_top, screen_height), row_25_with("CRASH!!!!!!!!!!! ", 10));
  // The short pause and nothing else: the scene is set up again without waiting.
  EXPECT_GE(took, platform::counts_from_ms(busjump::short_pause_ms));
  EXPECT_LT(took, platform::counts_from_ms(busjump::short_pause_ms + 20));
}

TEST_F(RideTest, CrashSetsUpTheSceneAgainWithTheBusesCleared) {
  for (int buses : {0, 3}) {
    SCOPED_TRACE(buses);
    set_up_scene(buses);
    ASSERT_EQ(ride_bottom_lane(8).end, RunEnd::crash);
    busjump::crash(game);
    EXPECT_EQ(game.state.crash_flag, 0);
    EXPECT_EQ(game.state.throttle, 0);
    EXPECT_EQ(game.state.tone_frequency, 40);
    EXPECT_EQ(game.state.bike_x, 10);
    EXPECT_EQ(game.state.bike_y, 10);
    EXPECT_EQ(game.state.buses_cleared, buses);
    const Pixels after = screen_pixels(services::frame(m));
    // One more bus stands than has been cleared: with 3 cleared, buses 0 to 3 are there.
    EXPECT_EQ(after, fresh_scene(buses + 1));
  }
}

TEST_F(RideTest, RunningOffTheBottomLaneShowsTheBusJustCleared) {
  set_up_scene(0);
  ASSERT_EQ(ride_bottom_lane(10).end, RunEnd::off_bottom_lane);
  const Counts start = host.now();
  busjump::leave_bottom_lane(game);
  const Counts took = host.now() - start;
  EXPECT_EQ(game.state.bike_x, 10);
  EXPECT_EQ(game.state.bike_y, 10);
  EXPECT_EQ(game.state.throttle, 0);
  EXPECT_EQ(game.state.tone_frequency, 40);
  // The jump at throttle 10 raised the count to 1, so the bus placed is number 1, with its left
  // edge at 120 and this pixel 6 further on.
  EXPECT_EQ(services::get_pixel(m, 126, 174), 2);  // bus 1's outline
  EXPECT_GE(took, platform::counts_from_ms(busjump::short_pause_ms));
  EXPECT_LT(took, platform::counts_from_ms(busjump::short_pause_ms + 20));
}

TEST_F(RideTest, SteppingOverTheTakeOffZoneTogglesTheStandingBus) {
  set_up_scene(0);
  ASSERT_EQ(services::get_pixel(m, 106, 174), 2);

  // At throttle 50 the bike goes from 51 to 101 and never jumps, so the count stays 0 and bus 0 is
  // placed a second time, which wipes it out. The next pass places it a third time and it is back.
  ASSERT_EQ(ride_bottom_lane(50).end, RunEnd::off_bottom_lane);
  busjump::leave_bottom_lane(game);
  EXPECT_EQ(game.state.buses_cleared, 0);
  EXPECT_EQ(services::get_pixel(m, 106, 174), 0);

  // Down all three lanes from the start of the track, past the zone again.
  game.state.throttle = 50;
  ASSERT_EQ(busjump::ride_run(game), RunEnd::off_bottom_lane);
  busjump::leave_bottom_lane(game);
  EXPECT_EQ(services::get_pixel(m, 106, 174), 2);
}

TEST_F(RideTest, NinthBusCheckWinsWithTenBusesStanding) {
  set_up_scene(8);
  // Nine buses stand after the set-up for 8 cleared; with the count at 9 the check places the
  // tenth and then ends the game.
  game.state.buses_cleared = 9;
  const Counts start = host.now();
  // ProgramEnd is caught inside the action, so that frame_while returns and the picture can be
  // checked.
  const std::optional<platform::Frame> shown =
      frame_while([&] { EXPECT_THROW(busjump::bus_check(game), services::ProgramEnd); });
  const Counts took = host.now() - start;
  ASSERT_TRUE(shown.has_value());

  const Pixels during = screen_pixels(*shown);
  const Pixels ten_buses = fresh_scene(10);
  EXPECT_EQ(band(during, 0, 184), band(ten_buses, text_row_height, 192));
  EXPECT_EQ(band(during, row_25_top, screen_height), row_25_with("YOU WON!!!!!!! CONGRADULATIONS!! ", 1));
  EXPECT_GE(took, platform::counts_from_ms(busjump::long_pause_ms));
  EXPECT_LT(took, platform::counts_from_ms(busjump::long_pause_ms + 20));
}

TEST_F(RideTest, BusCheckBeforeTheNinthJumpOnlyPlacesTheBus) {
  set_up_scene(7);
  game.state.buses_cleared = 8;
  // Places the bus whose number is the count, 8, at 100 + 20 * 8 = 260; with the count below 9 it
  // returns instead of ending the program.
  busjump::bus_check(game);
  EXPECT_EQ(services::get_pixel(m, 266, 174), 2);  // bus 8
  EXPECT_EQ(screen_pixels(services::frame(m)), fresh_scene(9));
}

}  // namespace
}  // namespace busjump_test
