#include "platform/pacing.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::blink_half_period;
using platform::Counts;
using platform::counts_at;
using platform::Pacer;
using platform::PaceTime;
using platform::PollWatch;
using platform::time_at;
using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr PaceTime frame = milliseconds(16);

Counts counts_of(PaceTime t) { return counts_at(t); }

TEST(PlatformPacing, CountsAndTimesMeetAtEveryCount) {
  for (const Counts c : {Counts{1}, Counts{2}, Counts{1193}, Counts{1193180}, Counts{1193181}, Counts{123456789012}}) {
    EXPECT_EQ(counts_at(time_at(c)), c) << c;
    // One nanosecond earlier the count has not been reached yet.
    EXPECT_EQ(counts_at(time_at(c) - PaceTime(1)), c - 1) << c;
  }
  EXPECT_EQ(counts_at(PaceTime(-5)), 0);
  EXPECT_EQ(time_at(-5), PaceTime(0));
}

TEST(PlatformPacing, DrawsAtMostOnePictureADisplayFrame) {
  Pacer p(frame);
  EXPECT_FALSE(p.due(PaceTime(0))) << "nothing handed over yet";
  p.new_picture(false);
  ASSERT_TRUE(p.due(PaceTime(0))) << "the first picture is shown at once";
  p.drawn(milliseconds(1));
  EXPECT_EQ(p.next_draw(milliseconds(1)), std::nullopt) << "a still picture needs no wake";

  // A new picture in the same display frame waits for the next one, and only the latest shows.
  p.new_picture(false);
  EXPECT_FALSE(p.due(milliseconds(15)));
  EXPECT_EQ(p.next_draw(milliseconds(15)), frame);
  p.new_picture(false);
  EXPECT_TRUE(p.due(frame));
  p.drawn(frame + microseconds(10));
  EXPECT_FALSE(p.due(frame * 2 - PaceTime(1)));

  // A picture that needs drawing again (the window uncovered) is paced the same way.
  p.mark_dirty();
  EXPECT_FALSE(p.due(frame * 2 - PaceTime(1)));
  EXPECT_TRUE(p.due(frame * 2));
}

TEST(PlatformPacing, TheBlackBeforeTheFirstPictureTakesNoFrame) {
  Pacer p(frame);
  p.mark_dirty();
  ASSERT_TRUE(p.due(PaceTime(0)));
  p.drawn(milliseconds(2), false);
  p.new_picture(false);
  EXPECT_TRUE(p.due(milliseconds(3))) << "the program's first picture follows the black at once";
}

TEST(PlatformPacing, ABlinkingPictureIsDrawnAgainAtEveryFlip) {
  Pacer p(frame);
  p.new_picture(true);
  ASSERT_TRUE(p.due(PaceTime(0)));
  p.drawn(PaceTime(0));
  EXPECT_TRUE(p.drawn_blink()) << "the blink starts shown";
  EXPECT_EQ(p.next_blink(milliseconds(5)), blink_half_period);
  EXPECT_EQ(p.next_draw(milliseconds(5)), blink_half_period);
  EXPECT_FALSE(p.due(blink_half_period - PaceTime(1)));
  ASSERT_TRUE(p.due(blink_half_period));
  p.drawn(blink_half_period);
  EXPECT_FALSE(p.drawn_blink());
  EXPECT_TRUE(p.blink_on(blink_half_period * 2));
  EXPECT_EQ(p.next_draw(blink_half_period + milliseconds(1)), blink_half_period * 2);

  // A flip that falls within a frame of the last picture waits for the frame after it.
  p.new_picture(true);
  p.drawn(blink_half_period * 2 - milliseconds(2));
  EXPECT_EQ(p.next_draw(blink_half_period * 2 - milliseconds(1)), p.frame_end(blink_half_period * 2 - milliseconds(2)));

  // A picture with nothing blinking is not drawn again for the blink.
  p.new_picture(false);
  p.drawn(blink_half_period * 3);
  EXPECT_EQ(p.next_blink(blink_half_period * 3), std::nullopt);
  EXPECT_FALSE(p.needs_draw(blink_half_period * 4));
}

TEST(PlatformPacing, TheProgramsClockRunsAheadAtMostToTheEndOfTheFrame) {
  struct Case {
    std::string what;
    PaceTime now;
    PaceTime deadline;
    bool key_waiting;
    bool runs_ahead;
  };
  // clang-format off
  const Case cases[] = {
      {"a deadline in the frame under way",             milliseconds(3),  milliseconds(15),          false, true},
      {"a deadline at the frame's end",                 milliseconds(3),  frame,                     false, true},
      {"a deadline in the next frame",                  milliseconds(3),  frame + milliseconds(1),   false, false},
      {"a waiting key: up to a frame from now",         milliseconds(3),  frame + milliseconds(3),   true,  true},
      {"a waiting key: no further",                     milliseconds(3),  frame + milliseconds(4),   true,  false},
  };
  // clang-format on
  for (const Case& c : cases) {
    Pacer p(frame);
    const Counts deadline = counts_of(c.deadline);
    EXPECT_EQ(p.run_ahead_to(deadline, c.now, c.key_waiting), c.runs_ahead) << c.what;
    EXPECT_EQ(p.game_now(c.now), c.runs_ahead ? deadline : counts_of(c.now)) << c.what;
    // The host's clock catches up and takes over again.
    EXPECT_EQ(p.game_now(c.now + frame * 2), counts_of(c.now + frame * 2)) << c.what;
  }
}

TEST(PlatformPacing, ASleepWakesWhenTheFrameOfItsDeadlineBegins) {
  Pacer p(frame);
  const Counts deadline = counts_of(frame * 3 + milliseconds(5));
  EXPECT_EQ(p.wake_for(deadline), frame * 3);
  EXPECT_EQ(p.wake_at(milliseconds(1), deadline), frame * 3);
  // A deadline exactly at a frame's start belongs to the frame before it.
  EXPECT_EQ(p.wake_for(counts_of(frame * 3)), frame * 2);
  // The next picture comes first when it is due earlier, and no wake at all without either.
  p.new_picture(false);
  p.drawn(milliseconds(1));
  p.new_picture(false);
  EXPECT_EQ(p.wake_at(milliseconds(2), deadline), frame);
  p.drawn(frame);
  EXPECT_EQ(p.wake_at(frame, std::nullopt), std::nullopt);
}

TEST(PlatformPacing, APollLoopThatChangesNothingMayWaitForItsKey) {
  struct Case {
    std::string what;
    std::string steps;  // p: a poll that found no key, a: anything else the program did
    bool last_waits;
  };
  // clang-format off
  const Case cases[] = {
      {"the first poll",                     "p",     false},
      {"a second poll with nothing between", "pp",    true},
      {"and every one after it",             "ppp",   true},
      {"a poll after a sleep or a picture",  "ppap",  false},
      {"a poll loop that animates",          "papap", false},
      {"an action before the first poll",    "ap",    false},
  };
  // clang-format on
  for (const Case& c : cases) {
    PollWatch w;
    bool waits = false;
    for (const char step : c.steps) {
      if (step == 'a') {
        w.acted();
      } else {
        waits = w.idle_poll();
      }
    }
    EXPECT_EQ(waits, c.last_waits) << c.what;
  }
}

}  // namespace
