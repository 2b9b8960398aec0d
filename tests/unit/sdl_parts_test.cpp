/*
 * Exercises the parts beneath the SDL back end one at a time: the ring that carries tone changes
 * between threads, the timeline that keeps tone entries in order, the placing of the picture in a
 * window, and the conversion between timer counts and host time. Each test builds its own objects
 * and shares nothing with the others.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/window/sdl_audio.h"
#include "platform/window/sdl_clock.h"
#include "platform/window/sdl_video.h"
#include "platform/window/tone_hand_over.h"

namespace {

using platform::Counts;
using platform::ToneEntry;

TEST(ToneHandOver, ChangesArriveWholeAndInOrderAcrossThreadsAndAFullRingRefusesMore) {
  using platform::ToneChange;
  platform::ToneHandOver ring;
  // Full: one more is refused, and taking one makes room for it.
  for (std::size_t i = 0; i < platform::ToneHandOver::capacity; ++i) {
    // The start holds the push order, so the pop below can tell that the oldest change leaves
    // first.
    ASSERT_TRUE(ring.push({ToneChange::Kind::add, {static_cast<Counts>(i), 1, 440}}));
  }
  EXPECT_FALSE(ring.push({ToneChange::Kind::stop, {7, 0, 0}}));
  EXPECT_EQ(ring.pop()->entry.start, 0);
  EXPECT_TRUE(ring.push({ToneChange::Kind::stop, {7, 0, 0}}));
  // Emptied here because the consumer below expects its first change to be number 0.
  while (ring.pop()) {
  }

  // A producer and a consumer on two threads, the ring wrapping round many times: every change
  // arrives once, whole, in the order pushed.
  constexpr int changes = 200000;
  std::thread producer([&ring] {
    for (int i = 0; i < changes; ++i) {
      // Each field follows from i, so a change mixed from two pushes would show: 7 gives an add of
      // {7, 15, 7}, and 5001 a stop of {5001, 10003, 1}.
      const ToneChange change{i % 3 == 0 ? ToneChange::Kind::stop : ToneChange::Kind::add, {i, 2 * i + 1, i % 5000}};
      while (!ring.push(change)) std::this_thread::yield();
    }
  });
  int next = 0;
  bool whole = true;
  while (next < changes) {
    const auto change = ring.pop();
    if (!change) {
      std::this_thread::yield();
      continue;
    }
    // Mismatches are gathered in a flag and not asserted at once: leaving the test here would
    // destroy a thread not yet joined, which ends the program, and the producer needs the ring
    // drained to finish.
    whole = whole && change->entry.start == next && change->entry.length == 2 * next + 1 &&
            change->entry.frequency == next % 5000 && (change->kind == ToneChange::Kind::stop) == (next % 3 == 0);
    ++next;
  }
  producer.join();
  EXPECT_TRUE(whole);
  // Checked after the join, when no more pushes can come, so an extra or repeated change would be
  // found.
  EXPECT_FALSE(ring.pop());
}

TEST(ToneTimeline, StopCutsTheSoundingEntryAndDropsLaterOnes) {
  struct Case {
    const char* name;
    Counts stop_at;
    std::vector<ToneEntry> left;
  };
  const std::vector<ToneEntry> entries = {{100, 50, 440}, {150, 50, 0}, {200, 100, 880}};
  // A stop at 250 falls 50 counts into the entry at 200 and shortens it from 100 to 50. A stop
  // exactly at an entry's start removes that entry altogether, leaving no piece of zero length.
  const std::vector<Case> cases = {
      {"inside the last entry", 250, {{100, 50, 440}, {150, 50, 0}, {200, 50, 880}}},
      {"at an entry's start", 150, {{100, 50, 440}}},
      {"inside the first", 120, {{100, 20, 440}}},
      {"after everything", 400, entries},
      {"before everything", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ToneTimeline timeline;
    for (const auto& e : entries) timeline.add(e);
    timeline.stop(c.stop_at);
    EXPECT_EQ(std::vector<ToneEntry>(timeline.entries().begin(), timeline.entries().end()), c.left);
  }
}

TEST(ToneTimeline, NewEntryCutsAnOverlapAndOldEntriesArePruned) {
  platform::ToneTimeline timeline;
  timeline.add({0, 100, 440});
  // Starts while the first tone still has 40 counts to run, so that one is cut from 100 to 60 and
  // the new one stays whole.
  timeline.add({60, 100, 500});  // after a stop of the sound service the next tone may come early
  timeline.add({160, 0, 600});   // nothing to play
  timeline.add({160, 40, 700});
  EXPECT_EQ(std::vector<ToneEntry>(timeline.entries().begin(), timeline.entries().end()),
            (std::vector<ToneEntry>{{0, 60, 440}, {60, 100, 500}, {160, 40, 700}}));
  // The middle entry ends at 60 + 100 = 160, before 161, so it goes together with the first.
  timeline.prune(161);
  EXPECT_EQ(std::vector<ToneEntry>(timeline.entries().begin(), timeline.entries().end()),
            (std::vector<ToneEntry>{{160, 40, 700}}));
  timeline.prune(200);  // the entry ends at 200: still needed for the sample at 200
  EXPECT_EQ(timeline.entries().size(), 1u);
  timeline.prune(201);
  EXPECT_TRUE(timeline.entries().empty());
}

TEST(PictureLayout, FourByThreeLetterboxedWithWholeFactorsFirst) {
  struct Case {
    int w, h, native;
    SDL_Rect picture;
    int sx, sy;
  };
  // In 1000 x 600 the height limits the picture: 600 * 4 / 3 = 800 wide, with 100 left over on
  // each side. The factors are whole dots rounded down, 800 / 320 to 2 and 600 / 200 to 3. At 300
  // x 200, 267 / 640 would give 0, and the factor is held at 1.
  const std::vector<Case> cases = {
      {1600, 1200, 320, {0, 0, 1600, 1200}, 5, 6},  // every dot exactly 5 x 6
      {960, 720, 320, {0, 0, 960, 720}, 3, 3},     {960, 720, 640, {0, 0, 960, 720}, 1, 3},
      {1000, 600, 320, {100, 0, 800, 600}, 2, 3},  {1920, 1080, 640, {240, 0, 1440, 1080}, 2, 5},
      {800, 1000, 320, {0, 200, 800, 600}, 2, 3},  {300, 200, 640, {16, 0, 267, 200}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + std::to_string(c.native));
    const auto layout = platform::picture_layout(c.w, c.h, c.native);
    EXPECT_EQ(layout.picture.x, c.picture.x);
    EXPECT_EQ(layout.picture.y, c.picture.y);
    EXPECT_EQ(layout.picture.w, c.picture.w);
    EXPECT_EQ(layout.picture.h, c.picture.h);
    EXPECT_EQ(layout.scale_x, c.sx);
    EXPECT_EQ(layout.scale_y, c.sy);
  }
}

TEST(HostClock, CountsAndTimesRoundTripForLongRuns) {
  const auto epoch = platform::HostClock::now();
  // The last value is thirty hours and a little more, far enough to expose overflow or drift in
  // the conversion.
  for (const Counts c :
       {Counts{0}, Counts{1}, Counts{2048}, platform::timer_hz - 1, platform::timer_hz * 3600 * 30 + 12345}) {
    SCOPED_TRACE(c);
    const auto t = platform::time_of_counts(epoch, c);
    EXPECT_EQ(platform::counts_between(epoch, t), c);
    // time_of_counts must give the first nanosecond at which the count is reached, so one
    // nanosecond earlier still reads one count less. Before the epoch the count stays at 0 and
    // does not turn negative.
    EXPECT_EQ(platform::counts_between(epoch, t - std::chrono::nanoseconds(1)), c == 0 ? 0 : c - 1);
  }
}

}  // namespace
