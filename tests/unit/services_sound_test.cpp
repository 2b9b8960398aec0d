/*
 * Checks when tones start, how long they last and when the calls return, using the headless host's
 * simulated clock and its list of tones. play_tone waits for the tone before it to end, starts its
 * own and returns while that one still sounds, so the clock after a call shows the wait and not
 * the new tone's length. Beeps share this timeline, and silence or a tone of no length cuts it
 * short.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/platform.h"
#include "services/internal/machine.h"
#include "services/sound.h"
#include "support/services_machine_fixture.h"

namespace {

using platform::ToneEntry;
using services_test::fatal_message;
using services_test::MachineTest;

// A tick is 32 subticks, which the expected values below rely on: half a tick is 16.
constexpr platform::Counts subtick = platform::counts_per_subtick;
constexpr platform::Counts tick = platform::counts_per_tick;

class SoundTest : public MachineTest {
 protected:
  const std::vector<ToneEntry>& tones() const { return host.tones(); }
};

TEST_F(SoundTest, ATonesWaitsForThePreviousOneToEnd) {
  services::play_tone(m, 440, 1);
  EXPECT_EQ(host.now(), 0);
  services::play_tone(m, 440, 1);
  EXPECT_EQ(host.now(), tick);
  EXPECT_EQ(tones(), (std::vector<ToneEntry>{{0, tick, 440}, {tick, tick, 440}}));
}

TEST_F(SoundTest, TheBusGamesDrawingPairReturnsEvery48SubTicks) {
  std::vector<platform::Counts> returns;
  // The first tone lasts 16 subticks and the second 32. Each second call returns when the first
  // tone ends, at 16, and the next pair starts at 48, so the returns are 48 apart.
  for (int i = 0; i < 4; ++i) {
    services::play_tone(m, 200 + i, 0.5);
    services::play_tone(m, 32767, 1);
    returns.push_back(host.now());
  }
  EXPECT_EQ(returns, (std::vector<platform::Counts>{16 * subtick, 64 * subtick, 112 * subtick, 160 * subtick}));
  ASSERT_EQ(tones().size(), 8U);
  EXPECT_EQ(tones()[2], (ToneEntry{48 * subtick, 16 * subtick, 201}));
  EXPECT_EQ(tones()[3], (ToneEntry{64 * subtick, 32 * subtick, 32767}));
}

TEST_F(SoundTest, DurationsAreRoundedToSubTicksHalvesAwayFromZero) {
  // The length is ticks * 32, rounded: 0.2 gives 6.4 and so 6, and 1/64 gives exactly 0.5 and so
  // 1. Long tones are capped at 65535 subticks, though the duration itself may be anything below
  // 65536.
  const struct {
    double ticks;
    platform::Counts subticks;
  } cases[] = {{0.2, 6}, {0.5, 16}, {1.0 / 64, 1}, {0.03, 1}, {2.999, 96}, {4000, 65535}, {65535.99, 65535}};
  for (const auto& c : cases) {
    const auto start = host.now();
    services::play_tone(m, 1000, c.ticks);
    // back() on an empty list is undefined, so the test stops here if nothing was recorded.
    ASSERT_FALSE(tones().empty());
    EXPECT_EQ(tones().back().length, c.subticks * subtick) << c.ticks;
    EXPECT_GE(tones().back().start, start);
  }
}

TEST_F(SoundTest, AToneTooShortToSoundStopsTheSpeakerAndEmptiesTheTimeline) {
  services::play_tone(m, 440, 1);
  services::play_tone(m, 440, 1);  // returns at one tick, while the second tone sounds
  const auto stopped_at = host.now();
  // 0.01 * 32 is 0.32, which rounds to no subticks. The call does not wait, and the second tone,
  // cut at the very moment it began, drops out of the list.
  services::play_tone(m, 1000, 0.01);
  EXPECT_EQ(host.now(), stopped_at);
  // The stop cuts the timeline here, so the next tone starts at once.
  services::play_tone(m, 600, 1);
  EXPECT_EQ(host.now(), stopped_at);
  ASSERT_EQ(tones().size(), 2U);
  EXPECT_EQ(tones()[0], (ToneEntry{0, tick, 440}));
  EXPECT_EQ(tones()[1], (ToneEntry{stopped_at, tick, 600}));
}

TEST_F(SoundTest, FrequenciesAndDurationsOutsideTheirRangesAreRefused) {
  EXPECT_EQ(fatal_message([&] { services::play_tone(m, 36, 1); }), "Illegal function call");
  EXPECT_EQ(fatal_message([&] { services::play_tone(m, 32768, 1); }), "Illegal function call");
  EXPECT_EQ(fatal_message([&] { services::play_tone(m, 440, 65536); }), "Illegal function call");
  EXPECT_EQ(fatal_message([&] { services::play_tone(m, 440, -1); }), "Illegal function call");
  // A refused call must leave no tone behind. 37 is the lowest frequency accepted and 32767 the
  // highest.
  EXPECT_TRUE(tones().empty());
  EXPECT_EQ(fatal_message([&] { services::play_tone(m, 37, 1); }), "");
  EXPECT_EQ(tones(), (std::vector<ToneEntry>{{0, tick, 37}}));
}

TEST_F(SoundTest, TheBeepIsAQuarterSecondAt800HzOnTheSameTimeline) {
  services::play_tone(m, 440, 1);
  services::beep(m);
  // The beep waits for the tone before it, just as play_tone would.
  EXPECT_EQ(host.now(), tick);
  ASSERT_EQ(tones().size(), 2U);
  EXPECT_EQ(tones()[1].frequency, 800);
  EXPECT_EQ(tones()[1].length, 146 * subtick);
}

TEST_F(SoundTest, SilenceCutsTheSoundingTone) {
  services::play_tone(m, 440, 1);
  // The clock is moved to 10 of the tone's 32 subticks, so the cut shortens its entry to 10 and
  // the next tone starts there instead of at 32.
  host.sleep_until(10 * subtick);
  services::machine::silence(m);
  EXPECT_EQ(tones(), (std::vector<ToneEntry>{{0, 10 * subtick, 440}}));
  services::play_tone(m, 500, 1);
  EXPECT_EQ(tones().back().start, 10 * subtick);
}

}  // namespace
