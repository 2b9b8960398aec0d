/*
 * Feeds small replay scripts to tools::parse_script and checks the events it returns. Key and type
 * lines give key events, a snap line gives a named event with no key, and a wait line gives no
 * event but moves the time of whatever follows. Refused scripts must throw std::invalid_argument
 * with the line number at the front of the message. The clock text parser is checked on its own at
 * the end.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tools/replay_core.h"

namespace {

using platform::counts_from_ms;
using platform::KeyEvent;
using tools::parse_script;

KeyEvent only_key(const std::string& line) {
  const auto s = parse_script(line);
  EXPECT_EQ(s.events.size(), 1u) << line;
  // The expectation above has already recorded a wrong count; returning an empty key avoids
  // reading a missing event and lets the remaining names be tried. A lone snap event has no key
  // either.
  if (s.events.size() != 1 || !s.events[0].key) return {};
  return *s.events[0].key;
}

TEST(ReplayScript, EveryKeyName) {
  struct Case {
    const char* name;
    KeyEvent key;
  };
  // Function keys count up from f1 at 59, so f5 is 63 and f10 is 68. The upper-case ENTER at the
  // end shows that case does not matter.
  const Case cases[] = {
      {"enter", KeyEvent::character(13)},  {"esc", KeyEvent::character(27)},
      {"tab", KeyEvent::character(9)},     {"backspace", KeyEvent::character(8)},
      {"space", KeyEvent::character(32)},  {"ins", KeyEvent::extended(82)},
      {"del", KeyEvent::extended(83)},     {"home", KeyEvent::extended(71)},
      {"end", KeyEvent::extended(79)},     {"up", KeyEvent::extended(72)},
      {"down", KeyEvent::extended(80)},    {"left", KeyEvent::extended(75)},
      {"right", KeyEvent::extended(77)},   {"f1", KeyEvent::extended(59)},
      {"f5", KeyEvent::extended(63)},      {"f10", KeyEvent::extended(68)},
      {"pgup", KeyEvent::extended(73)},    {"pgdn", KeyEvent::extended(81)},
      {"ctrl-left", KeyEvent::extended(115)}, {"ctrl-right", KeyEvent::extended(116)},
      {"ctrl-end", KeyEvent::extended(117)},  {"ctrl-home", KeyEvent::extended(119)},
      {"ctrl-c", KeyEvent::break_key()},   {"break", KeyEvent::break_key()},
      {"ENTER", KeyEvent::character(13)},
  };
  for (const auto& c : cases) EXPECT_EQ(only_key(std::string("key ") + c.name), c.key) << c.name;
}

TEST(ReplayScript, TypedTextIsOneKeyPerCharacter) {
  // The three-byte and two-byte UTF-8 sequences each become a single code page character, 1 and
  // 0x82, so the line yields seven events.
  const auto s = parse_script("type a #b\xE2\x98\xBA\xC3\xA9 \n");
  const std::string expected = "a #b\x01\x82 ";  // '#' and the trailing space are typed too
  ASSERT_EQ(s.events.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // The cast goes through an unsigned byte because plain char may be signed, which would make
    // 0x82 negative.
    EXPECT_EQ(s.events[i].key, KeyEvent::character(static_cast<std::uint8_t>(expected[i]))) << i;
    EXPECT_EQ(s.events[i].at, 0);
  }
}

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
  // Waits add up from the start of the script: 250, then 250 + 10 = 260. The last wait has no
  // event after it and shows only in the end time, 1260 ms.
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
  // Blank and comment lines count towards the line number, and a repeated snap name is reported at
  // its second use. The function keys are tried just outside both ends of their range, f0 and f11.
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
      {"type \xFF", "script line 1:"},                 // not UTF-8
  };
  for (const auto& c : cases) {
    try {
      parse_script(c.script);
      ADD_FAILURE() << "accepted: " << c.script;
    } catch (const std::invalid_argument& e) {
      // Searching backwards from position 0 can match only there, so this tests that the message
      // begins with the expected text.
      EXPECT_EQ(std::string(e.what()).rfind(c.line, 0), 0u) << e.what();
    }
  }
}

TEST(ReplayScript, ClockText) {
  const auto t = tools::parse_clock("23:05:09.07");
  EXPECT_EQ(t.hours, 23);
  EXPECT_EQ(t.minutes, 5);
  EXPECT_EQ(t.seconds, 9);
  EXPECT_EQ(t.hundredths, 7);
  EXPECT_EQ(tools::parse_clock("7:00:00").hours, 7);
  // The digits after the point are a fraction of a second, so .5 is 50 hundredths while .07 above
  // is 7.
  EXPECT_EQ(tools::parse_clock("07:00:00.5").hundredths, 50);
  for (const char* bad : {"24:00:00.00", "12:60:00.00", "12:00:61", "12:00", "12:00:00.", "12:00:00.123",
                          "-1:00:00", "noon", ""}) {
    EXPECT_THROW(tools::parse_clock(bad), std::invalid_argument) << bad;
  }
}

}  // namespace
