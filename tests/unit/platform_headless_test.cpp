/*
 * Checks a platform whose clock is simulated: `now()` starts at 0 and moves when a test sleeps,
 * idles or waits for a key, so no test takes real time. A script of timed keys and snapshots plus
 * an end time feeds the host, and its runs end by throwing a `Stop`. The fixture's sink turns each
 * block the host reports into an entry of `blocks`, which tests compare with the label, time and
 * picture version they expect. A picture has to be presented before the wait or snapshot that is
 * to show it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless.h"

namespace {

using platform::Counts;
using platform::counts_from_ms;
using platform::HeadlessPlatform;
using platform::KeyEvent;
using platform::Stop;

// Keeps the version in place of the whole frame, which is enough to tell which presented picture a
// block carried.
struct Block {
  std::string label;
  Counts at;
  std::uint64_t version;
};

HeadlessPlatform::ScriptEvent key_at(int ms, char c) {
  return {counts_from_ms(ms), KeyEvent::character(static_cast<std::uint8_t>(c)), ""};
}
// An event without a key is a snapshot, and its name comes back as the label of the block.
HeadlessPlatform::ScriptEvent snap_at(int ms, std::string name) {
  return {counts_from_ms(ms), std::nullopt, std::move(name)};
}

class Headless : public ::testing::Test {
 protected:
  Headless() {
    // The constructor's body runs after the members are built, so `blocks` exists before the sink
    // can write to it.
    host.set_block_sink([this](const std::string& label, Counts at, const platform::Frame& f) {
      blocks.push_back({label, at, f.version});
    });
  }
  // Give a version not used before: the host ignores a picture whose version has not changed.
  void show(std::uint64_t version) {
    frame->version = version;
    host.present(*frame);
  }
  // Runs `f`, which must end in a Stop, and returns it.
  template <typename F>
  Stop stop_of(F f) {
    try {
      f();
    } catch (const Stop& s) {
      EXPECT_TRUE(host.last_stop().has_value());
      // EXPECT_TRUE does not end the function, so the optional is tested again before it is
      // dereferenced.
      if (host.last_stop()) {
        EXPECT_EQ(host.last_stop()->reason, s.reason);
      }
      return s;
    }
    // Reached when `f` returned normally. The failure is recorded and a default `Stop` goes back,
    // so the caller's own checks still run.
    ADD_FAILURE() << "no Stop";
    return {};
  }

  // The day starts half a second before midnight, so a sleep of one second is enough to test the
  // wrap to 0:00.
  HeadlessPlatform host{{23, 59, 59, 50}};
  std::unique_ptr<platform::Frame> frame = std::make_unique<platform::Frame>();
  std::vector<Block> blocks;
};

TEST_F(Headless, ClockMovesOnlyWhenSleeping) {
  EXPECT_EQ(host.now(), 0);
  const Counts later = counts_from_ms(30) + 1;  // just past 0.03 s: whole counts round down
  host.sleep_until(later);
  EXPECT_EQ(host.now(), later);
  host.sleep_until(counts_from_ms(10));  // a deadline in the past does not turn the clock back
  EXPECT_EQ(host.now(), later);
  const auto t = host.time_of_day();  // 23:59:59.50 plus 0.03 s
  EXPECT_EQ(t.hours, 23);
  EXPECT_EQ(t.seconds, 59);
  EXPECT_EQ(t.hundredths, 53);
  // 23:59:59.50 plus 1.00 s gives 00:00:00.50, counted from the host's start and not from the
  // sleep before.
  host.sleep_until(counts_from_ms(1000));  // past midnight
  const auto next = host.time_of_day();
  EXPECT_EQ(next.hours, 0);
  EXPECT_EQ(next.minutes, 0);
  EXPECT_EQ(next.seconds, 0);
  EXPECT_EQ(next.hundredths, 50);
}

TEST_F(Headless, KeysArriveAtTheirTime) {
  host.set_script({key_at(0, 'a'), key_at(100, 'b')}, counts_from_ms(200));
  EXPECT_EQ(host.take_key(), KeyEvent::character('a'));
  EXPECT_EQ(host.take_key(), std::nullopt);
  // One count before its time the key is still absent; at exactly 100 ms it is there.
  host.sleep_until(counts_from_ms(100) - 1);
  EXPECT_EQ(host.take_key(), std::nullopt);
  host.sleep_until(counts_from_ms(100));
  EXPECT_EQ(host.take_key(), KeyEvent::character('b'));
}

TEST_F(Headless, IdleMovesByATickOrToTheNextEvent) {
  host.set_script({key_at(3, 'x')}, counts_from_ms(10));
  host.set_idle_tick(counts_from_ms(2));
  host.idle();
  EXPECT_EQ(host.now(), counts_from_ms(2));
  // A full tick from 2 ms would reach 4 ms, but the key at 3 ms comes first and the clock halts
  // there.
  host.idle();
  EXPECT_EQ(host.now(), counts_from_ms(3));
  EXPECT_EQ(host.take_key(), KeyEvent::character('x'));
  // From 3 ms the four calls reach 5, 7, 9 and then 10 ms, where a full tick would have given 11.
  host.idle();
  host.idle();
  host.idle();
  host.idle();
  EXPECT_EQ(host.now(), counts_from_ms(10));  // the last tick stops at the script's end
  const Stop s = stop_of([&] { host.idle(); });
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.reason, "script over");
}

TEST_F(Headless, ScriptDoesNotEndWhileKeysAreUntaken) {
  // The end time is 0, so the script's time is already up; the untaken key alone keeps the first
  // `idle` from stopping.
  host.set_script({key_at(0, '4')}, 0);
  host.idle();  // the key has come, the program has yet to take it
  EXPECT_EQ(host.take_key(), KeyEvent::character('4'));
  EXPECT_EQ(stop_of([&] { host.idle(); }).status, 0);
}

TEST_F(Headless, WaitForKeyLabelsEachWaitAndJumpsToTheKey) {
  host.set_script({key_at(0, 'a'), key_at(500, 'b'), key_at(700, 'c')}, counts_from_ms(900));
  show(1);
  host.wait_for_key();  // 'a' is already there: no block
  EXPECT_TRUE(blocks.empty());
  EXPECT_EQ(host.take_key(), KeyEvent::character('a'));
  host.wait_for_key();
  EXPECT_EQ(host.now(), counts_from_ms(500));
  show(2);
  // 'b' came at 500 ms and stays until taken. Taking it at 600 ms makes the next wait begin there,
  // which is the time its block must carry.
  host.sleep_until(counts_from_ms(600));
  EXPECT_EQ(host.take_key(), KeyEvent::character('b'));
  host.wait_for_key();
  EXPECT_EQ(host.now(), counts_from_ms(700));
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].label, "wait 1");
  EXPECT_EQ(blocks[0].at, 0);
  EXPECT_EQ(blocks[0].version, 1u);
  EXPECT_EQ(blocks[1].label, "wait 2");
  EXPECT_EQ(blocks[1].at, counts_from_ms(600));
  EXPECT_EQ(blocks[1].version, 2u);
  // The call that found 'a' ready is not counted, so three calls make two waits. A block holds the
  // time its wait began, not the time the key came.
  EXPECT_EQ(host.waits(), 2);
  EXPECT_EQ(host.take_key(), KeyEvent::character('c'));
  // No more keys: the script runs out at its end time.
  const Stop s = stop_of([&] { host.wait_for_key(); });
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.reason, "script over");
  EXPECT_EQ(host.now(), counts_from_ms(900));
  // The wait that ran into the script's end added no block of its own.
  EXPECT_EQ(blocks.size(), 2u);
}

TEST_F(Headless, SnapshotsShowThePictureOfTheWait) {
  host.set_script({snap_at(50, "middle"), key_at(80, 'k'), snap_at(300, "late")}, counts_from_ms(400));
  show(1);
  host.sleep_until(counts_from_ms(100));
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].label, "middle");
  // The block has the snapshot's own time, 50 ms, although the sleep went on to 100 ms.
  EXPECT_EQ(blocks[0].at, counts_from_ms(50));
  EXPECT_EQ(blocks[0].version, 1u);
  EXPECT_EQ(host.take_key(), KeyEvent::character('k'));
  show(2);
  // Waiting for a key that never comes still takes the snapshot on the way to the end.
  EXPECT_EQ(stop_of([&] { host.wait_for_key(); }).status, 0);
  // Only the snapshot is added; the wait that ended in a `Stop` gets no label.
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[1].label, "late");
  EXPECT_EQ(blocks[1].at, counts_from_ms(300));
  EXPECT_EQ(blocks[1].version, 2u);
}

TEST_F(Headless, SnapshotHoldsBackLaterKeysUntilTaken) {
  host.set_script({snap_at(0, "first"), key_at(0, 'z')}, 0);
  EXPECT_EQ(host.take_key(), std::nullopt);  // no wait yet, so the snapshot is still pending
  // The clock does not move, yet this sleep takes the snapshot that is due and so frees the key
  // behind it.
  host.sleep_until(0);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(host.take_key(), KeyEvent::character('z'));
}

TEST_F(Headless, TimeLimitStopsWithStatus3) {
  host.set_limit(counts_from_ms(1500));
  host.set_script({snap_at(1000, "before"), snap_at(2000, "after")}, counts_from_ms(3000));
  // The sleep aims past both the limit and the script's end. The limit at 1.5 s comes first, so
  // the snapshot at 1 s is taken and the one at 2 s is not.
  const Stop s = stop_of([&] { host.sleep_until(counts_from_ms(5000)); });
  EXPECT_EQ(s.status, 3);
  EXPECT_EQ(s.reason, "time limit of 1.5 s reached");
  EXPECT_EQ(host.now(), counts_from_ms(1500));
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].label, "before");

  HeadlessPlatform idle_host;
  idle_host.set_limit(counts_from_ms(2000));
  idle_host.set_script({key_at(10000, 'q')}, counts_from_ms(10000));
  try {
    // No key is ever taken and the loop has no exit of its own, so it ends only when the limit
    // throws.
    for (;;) idle_host.idle();
  } catch (const Stop& stop) {
    EXPECT_EQ(stop.status, 3);
    EXPECT_EQ(stop.reason, "time limit of 2 s reached");
  }
}

TEST_F(Headless, PresentKeepsTheNewestVersion) {
  frame->version = 7;
  frame->mode = 1;
  host.present(*frame);
  frame->mode = 2;  // changed without a new version: not taken
  host.present(*frame);
  EXPECT_EQ(host.last_frame().mode, 1);
  frame->version = 8;
  host.present(*frame);
  EXPECT_EQ(host.last_frame().mode, 2);
  // The end block shows the last picture the host accepted, here version 8.
  host.take_end_block();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].label, "end");
  EXPECT_EQ(blocks[0].version, 8u);
}

TEST_F(Headless, StoppingTonesCutsTheTimeline) {
  using platform::ToneEntry;
  host.start_tone({0, 100, 440});
  host.start_tone({100, 100, 0});
  host.start_tone({200, 100, 880});
  host.start_tone({300, 100, 220});
  // An entry starts with its start and its length. The one at 200 would last to 300 and is cut to
  // 50; the one at 300 has not begun by 250 and goes.
  host.stop_tones(250);
  const std::vector<ToneEntry> expected = {{0, 100, 440}, {100, 100, 0}, {200, 50, 880}};
  EXPECT_EQ(host.tones(), expected);
  // A tone starting exactly at the cut would have no length and is dropped, while the entry from
  // 100 to 200 ends there and stays.
  host.stop_tones(200);
  EXPECT_EQ(host.tones().size(), 2u);
}

TEST_F(Headless, QueuedKeysAreThereAtOnce) {
  host.queue_keys({KeyEvent::extended(platform::scan::up), KeyEvent::break_key()});
  // No script and no sleep is needed, and the keys come out in the order they were queued.
  EXPECT_EQ(host.take_key(), KeyEvent::extended(72));
  EXPECT_EQ(host.take_key(), KeyEvent::break_key());
  EXPECT_EQ(host.take_key(), std::nullopt);
}

}  // namespace
