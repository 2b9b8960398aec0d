/*
 * Checks how a replay script's text becomes timed events: which keys it yields, at which timer
 * count each falls, and which lines are refused or reported as losing keys. The script tests feed
 * short texts to parse_script and compare the events, their times or the exception with what is
 * expected. Times are held in timer counts, so the conversions to and from counts are tried here
 * at the limits of 64 bits too. Clock text has its own parser and is checked last.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/replay/replay_core_script.h"

namespace {

using platform::counts_from_ms;
using platform::KeyEvent;
using tools::parse_script;

// Parses a line that must give a single key. The check here is not fatal, since a fatal assertion
// needs a function returning void, so any other result yields a default KeyEvent instead of
// reading a missing one.
KeyEvent only_key(const std::string& line) {
  const auto s = parse_script(line);
  EXPECT_EQ(s.events.size(), 1u) << line;
  if (s.events.size() != 1 || !s.events[0].key) return {};
  return *s.events[0].key;
}

TEST(ReplayScript, EveryKeyName) {
  struct Case {
    const char* name;
    KeyEvent key;
  };
  const Case cases[] = {
      {"enter", KeyEvent::character(13)},     {"esc", KeyEvent::character(27)},
      {"tab", KeyEvent::character(9)},        {"backspace", KeyEvent::character(8)},
      {"space", KeyEvent::character(32)},     {"ins", KeyEvent::extended(82)},
      {"del", KeyEvent::extended(83)},        {"home", KeyEvent::extended(71)},
      {"end", KeyEvent::extended(79)},        {"up", KeyEvent::extended(72)},
      {"down", KeyEvent::extended(80)},       {"left", KeyEvent::extended(75)},
      {"right", KeyEvent::extended(77)},      {"f1", KeyEvent::extended(59)},
      {"f5", KeyEvent::extended(63)},         {"f10", KeyEvent::extended(68)},
      {"pgup", KeyEvent::extended(73)},       {"pgdn", KeyEvent::extended(81)},
      {"ctrl-left", KeyEvent::extended(115)}, {"ctrl-right", KeyEvent::extended(116)},
      {"ctrl-end", KeyEvent::extended(117)},  {"ctrl-home", KeyEvent::extended(119)},
      {"ctrl-c", KeyEvent::break_key()},      {"break", KeyEvent::break_key()},
      {"ENTER", KeyEvent::character(13)},
  };
  for (const auto& c : cases) EXPECT_EQ(only_key(std::string("key ") + c.name), c.key) << c.name;
}

TEST(ReplayScript, TypedTextIsOneKeyPerCharacter) {
  // The escapes are two UTF-8 characters, of three bytes and two; each becomes a single code page
  // byte, 0x01 and 0x82, so seven events are expected.
  const auto s = parse_script("type a #b\xE2\x98\xBA\xC3\xA9 \n");
  const std::string expected = "a #b\x01\x82 ";  // '#' and the trailing space are typed too
  ASSERT_EQ(s.events.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // char may be signed, and then 0x82 reads as -126; the cast gives 130.
    EXPECT_EQ(s.events[i].key, KeyEvent::character(static_cast<std::uint8_t>(expected[i]))) << i;
    EXPECT_EQ(s.events[i].at, 0);
  }
}

// An event's time is the sum of the waits before it: both arrow keys fall at 0, the snapshot at
// 250 ms, x at 250 + 10 = 260 ms. The last wait has no event after it but still moves the end to
// 1260 ms.
TEST(ReplayScript, WaitsTimeTheLaterEvents) {
  const auto s = parse_script(
      "# a comment\n"
      "\n"
      "  key down   up  # two keys, then a comment\r\n"
      "wait 250\n"
      "snap after_keys\n"
      "wait 10\n"
      "type x\n"
      "wait 1000\n");
  ASSERT_EQ(s.events.size(), 4u);
  EXPECT_EQ(s.events[0].key, KeyEvent::extended(80));
  EXPECT_EQ(s.events[1].key, KeyEvent::extended(72));
  EXPECT_EQ(s.events[1].at, 0);
  EXPECT_FALSE(s.events[2].key.has_value());
  EXPECT_EQ(s.events[2].snap, "after_keys");
  EXPECT_EQ(s.events[2].at, counts_from_ms(250));
  EXPECT_EQ(s.events[3].at, counts_from_ms(260));
  EXPECT_EQ(s.end, counts_from_ms(1260));
  EXPECT_EQ(parse_script("").end, 0);
}

TEST(ReplayScript, BadLinesNameTheirLine) {
  struct Case {
    const char* script;
    const char* line;
  };
  const Case cases[] = {
      {"press a", "script line 1:"},
      {"type a\nkey", "script line 2:"},
      {"key enter\n\nkey shift", "script line 3:"},
      {"key f11", "script line 1:"},
      {"key f0", "script line 1:"},
      {"wait -5", "script line 1:"},
      {"wait 1.5", "script line 1:"},
      {"wait", "script line 1:"},
      {"wait 5 6", "script line 1:"},
      {"snap", "script line 1:"},
      {"snap a/b", "script line 1:"},
      {"snap end", "script line 1:"},
      {"snap one\nsnap one", "script line 2:"},
      {"type", "script line 1:"},
      {"# fine\ntype \xE2\x82\xAC", "script line 2:"},  // the euro sign is not in the code page
      {"type \xFF", "script line 1:"},                  // not UTF-8
  };
  for (const auto& c : cases) {
    try {
      parse_script(c.script);
      ADD_FAILURE() << "accepted: " << c.script;
    } catch (const tools::ScriptError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.line, 0), 0u) << e.what();
    }
  }
}

std::string repeated(const std::string& line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += line;
  return out;
}

constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();

TEST(ReplayScript, WaitsAddUpWithoutOverflow) {
  struct Case {
    int waits;  // of 1000000000 ms each
    platform::Counts key_at;
  };
  // From 7731 waits on, the milliseconds times the timer's rate no longer fit in 64 bits.
  const Case cases[] = {
      {7730, 9'223'281'400'000'000},
      {7731, 9'224'474'580'000'000},
      {65536, 78'196'244'480'000'000},  // more than a script of a megabyte holds
  };
  for (const auto& c : cases) {
    const auto s = parse_script(repeated("wait 1000000000\n", c.waits) + "key space\nwait 5\n");
    ASSERT_EQ(s.events.size(), 1u);
    EXPECT_EQ(s.events[0].at, c.key_at) << c.waits;
    EXPECT_GE(s.end, s.events[0].at) << c.waits;
  }
}

// Results past 64 bits stop at the limit instead of wrapping. The largest millisecond value that
// fits lands 968 counts below the maximum; one more millisecond adds about 1193, so the next case
// already gives the maximum itself.
TEST(ReplayScript, TimeConversionsHoldAtTheEndsOfTheRange) {
  struct Case {
    std::int64_t got;
    std::int64_t expected;
  };
  const Case cases[] = {
      {platform::counts_from_ms(1000), 1193180},
      {platform::counts_from_ms(1), 1193},  // cut toward zero, as before
      {platform::counts_from_ms(-1), -1193},
      {platform::counts_from_ms(7'730'075'962'432'135), 9'223'372'036'854'774'839},  // the largest that fits
      {platform::counts_from_ms(7'730'075'962'432'136), most},
      {platform::counts_from_ms(most), most},
      {platform::counts_from_ms(least), least},
      {platform::counts_from_us(1'000'000), 1193180},
      {platform::counts_from_us(most), most},
      {platform::ms_from_counts(1193180), 1000},
      {platform::ms_from_counts(most), 7'730'075'962'432'135},
      {platform::ns_from_counts(1), 838},
      {platform::ns_from_counts(1193180LL * 9'000'000'000LL), 9'000'000'000'000'000'000},
      {platform::ns_from_counts(1193180LL * 10'000'000'000LL), most},
      {platform::ns_from_counts(least), least},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i;
}

TEST(ReplayScript, KeysPastTheTypeAheadBufferAreFoundByLine) {
  struct Case {
    const char* script;
    std::vector<std::size_t> lines;
  };
  const Case cases[] = {
      {"type 012345678901234\n", {}},
      {"type 0123456789012345\n", {1}},
      {"type 0123456789\ntype abcdef\nkey enter\n", {2, 3}},
      {"type 012345678901234\nkey break ctrl-c\n", {}},         // break requests bypass the buffer
      {"type 0123456789\nwait 0\nsnap s\ntype abcdef\n", {4}},  // neither moves the time on
      {"type 0123456789\nwait 1\ntype abcdef\n", {}},
      {"type 012345678901234\nwait 1\ntype 012345678901234\ntype x\nwait 1\ntype x\n", {4}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_script(c.script).lost_key_lines, c.lines) << c.script;
}

TEST(ReplayScript, ClockText) {
  const auto t = tools::parse_clock("23:05:09.07");
  EXPECT_EQ(t.hours, 23);
  EXPECT_EQ(t.minutes, 5);
  EXPECT_EQ(t.seconds, 9);
  EXPECT_EQ(t.hundredths, 7);
  EXPECT_EQ(tools::parse_clock("7:00:00").hours, 7);
  // One digit after the point means tenths, so .5 is 50 hundredths. The fraction may be absent,
  // but a bare point or three digits is refused.
  EXPECT_EQ(tools::parse_clock("07:00:00.5").hundredths, 50);
  for (const char* bad :
       {"24:00:00.00", "12:60:00.00", "12:00:61", "12:00", "12:00:00.", "12:00:00.123", "-1:00:00", "noon", ""}) {
    EXPECT_THROW(tools::parse_clock(bad), std::invalid_argument) << bad;
  }
}

}  // namespace
