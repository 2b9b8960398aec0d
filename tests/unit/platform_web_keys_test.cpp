// The page's key presses as PC keys, and which of them the page keeps from the browser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cctype>
#include "platform/web/web_keys.h"

namespace {

using platform::BrowserKeyPress;
using platform::KeyEvent;

struct BrowserKeyCase {
  const char* what;
  BrowserKeyPress press;
  std::vector<KeyEvent> keys;
  bool taken;
};

const KeyEvent ch(int c) { return KeyEvent::character(static_cast<std::uint8_t>(c)); }
const KeyEvent ext(int scan) { return KeyEvent::extended(static_cast<std::uint8_t>(scan)); }

class BrowserKeyTest : public ::testing::TestWithParam<BrowserKeyCase> {};

TEST_P(BrowserKeyTest, GivesThePcKeys) {
  const auto& c = GetParam();
  const auto result = platform::keys_from_browser(c.press);
  EXPECT_EQ(result.keys, c.keys) << c.what;
  EXPECT_EQ(result.taken, c.taken) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Presses, BrowserKeyTest,
    ::testing::Values(
        // The keys the games use stay with the page: no scrolling, no going back, no focus move.
        BrowserKeyCase{"space", {" "}, {ch(' ')}, true}, BrowserKeyCase{"digit", {"7"}, {ch('7')}, true},
        BrowserKeyCase{"capital", {"Q"}, {ch('Q')}, true},
        BrowserKeyCase{"code page 437 letter", {"é"}, {ch(0x82)}, true},
        BrowserKeyCase{"pound sign", {"£"}, {ch(0x9C)}, true}, BrowserKeyCase{"not in code page 437", {"€"}, {}, true},
        BrowserKeyCase{"up", {"ArrowUp"}, {ext(platform::scan::up)}, true},
        BrowserKeyCase{"ctrl right", {"ArrowRight", true}, {ext(platform::scan::ctrl_right)}, true},
        BrowserKeyCase{"backspace", {"Backspace"}, {ch(8)}, true}, BrowserKeyCase{"tab", {"Tab"}, {ch(9)}, true},
        BrowserKeyCase{"enter", {"Enter"}, {ch(13)}, true},
        BrowserKeyCase{"ctrl enter", {"Enter", true}, {ch(10)}, true},
        BrowserKeyCase{"escape", {"Escape"}, {ch(27)}, true}, BrowserKeyCase{"ctrl letter", {"a", true}, {ch(1)}, true},
        BrowserKeyCase{"ctrl capital letter", {"Z", true}, {ch(26)}, true},
        BrowserKeyCase{"ctrl c breaks", {"c", true}, {KeyEvent::break_key()}, true},
        BrowserKeyCase{"ctrl break", {"Cancel", true}, {KeyEvent::break_key()}, true},
        BrowserKeyCase{"ctrl pause", {"Pause", true}, {KeyEvent::break_key()}, true},
        BrowserKeyCase{"ctrl digit has no code", {"5", true}, {}, false},
        // AltGr is Ctrl+Alt: it types the layout's character.
        BrowserKeyCase{"altgr", {"@", true, true}, {ch('@')}, true},
        // Function keys reach the game and the browser both (F5 reloads).
        BrowserKeyCase{"f5", {"F5"}, {ext(platform::scan::f1 + 4)}, false},
        // The browser's and the desktop's own shortcuts are left alone.
        BrowserKeyCase{"alt letter", {"d", false, true}, {}, false},
        BrowserKeyCase{"meta letter", {"r", false, false, true}, {}, false},
        // The digit row by its place: AZERTY's unshifted "&" and "é" strike as 1 and 2; with Shift
        // the row types what the layout puts there, and AltGr its third characters.
        BrowserKeyCase{"azerty 1", {"&", false, false, false, "Digit1"}, {ch('1')}, true},
        BrowserKeyCase{"azerty 2", {"é", false, false, false, "Digit2"}, {ch('2')}, true},
        BrowserKeyCase{"azerty shift 6", {"6", false, false, false, "Digit6", true}, {ch('6')}, true},
        BrowserKeyCase{"qwerty shift 1", {"!", false, false, false, "Digit1", true}, {ch('!')}, true},
        BrowserKeyCase{"azerty altgr 0", {"@", true, true, false, "Digit0"}, {ch('@')}, true},
        BrowserKeyCase{"ctrl digit row", {"&", true, false, false, "Digit1"}, {}, false},
        // The keypad: its digits by place, and with Num Lock off the keys its names say.
        BrowserKeyCase{"keypad 4", {"4", false, false, false, "Numpad4"}, {ch('4')}, true},
        BrowserKeyCase{"keypad end", {"End", false, false, false, "Numpad1"}, {ext(platform::scan::end)}, true},
        // Letters go by the layout's character, not by place: AZERTY's A key types "q".
        BrowserKeyCase{"azerty q", {"q", false, false, false, "KeyA"}, {ch('q')}, true},
        BrowserKeyCase{"modifier alone", {"Shift"}, {}, false}, BrowserKeyCase{"dead key", {"Dead"}, {}, false}),
    [](const auto& param_info) {
      std::string name = param_info.param.what;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

}  // namespace
