/*
 * Turns a readable script into the key events a test feeds in, either as a plain list or as script
 * events with arrival times for the headless back end. The timed form builds on the plain one, so
 * both read the same notation, and a braced name counts as one key.
 */
#pragma once
// Keys for the keyboard and line-input tests, written as text.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/headless.h"

namespace services_test {

// Keys written as text, with the keys that have no character in braces: "ab{left}X{enter}".
inline std::vector<platform::KeyEvent> keys(std::string_view script) {
  // Built once, on the first call. The transparent comparison lets a piece of the script be looked
  // up without making a string of it.
  static const std::map<std::string, platform::KeyEvent, std::less<>> named = {
      {"left", platform::KeyEvent::extended(platform::scan::left)},
      {"right", platform::KeyEvent::extended(platform::scan::right)},
      {"end", platform::KeyEvent::extended(platform::scan::end)},
      {"ins", platform::KeyEvent::extended(platform::scan::ins)},
      {"del", platform::KeyEvent::extended(platform::scan::del)},
      {"up", platform::KeyEvent::extended(platform::scan::up)},
      {"home", platform::KeyEvent::extended(platform::scan::home)},
      {"f1", platform::KeyEvent::extended(platform::scan::f1)},
      {"ctrl-end", platform::KeyEvent::extended(platform::scan::ctrl_end)},
      {"enter", platform::KeyEvent::character(13)},
      {"esc", platform::KeyEvent::character(27)},
      {"bs", platform::KeyEvent::character(8)},
      {"tab", platform::KeyEvent::character(9)},
      {"ctrl-c", platform::KeyEvent::character(3)},
      {"ctrl-e", platform::KeyEvent::character(5)},
      {"ctrl-n", platform::KeyEvent::character(14)},
      {"ctrl-r", platform::KeyEvent::character(18)},
      {"ctrl-left-char", platform::KeyEvent::character(29)},
      {"ctrl-right-char", platform::KeyEvent::character(28)},
      {"ctrl-l", platform::KeyEvent::character(12)},
      {"break", platform::KeyEvent::break_key()},
  };
  std::vector<platform::KeyEvent> out;
  for (std::size_t i = 0; i < script.size(); ++i) {
    // An opening brace starts a name wherever it stands, so a script cannot type that character
    // itself.
    if (script[i] == '{') {
      const std::size_t close = script.find('}', i);
      out.push_back(named.find(script.substr(i + 1, close - i - 1))->second);
      // Leaves i on the closing brace for the loop to step past: in "ab{left}X" the brace at 2
      // closes at 7, and reading goes on with X at 8.
      i = close;
    } else {
      // The cast keeps bytes above 127 from turning negative where char is signed.
      out.push_back(platform::KeyEvent::character(static_cast<std::uint8_t>(script[i])));
    }
  }
  return out;
}

// Keys arriving one after another, `step` apart, the first `step` after `start`.
inline std::vector<platform::HeadlessPlatform::ScriptEvent> timed(std::string_view script, platform::Counts step,
                                                                  platform::Counts start = 0) {
  std::vector<platform::HeadlessPlatform::ScriptEvent> events;
  platform::Counts at = start;
  // The time moves on before each key is stored: "a{enter}" with step 10 and start 100 arrives at
  // 110 and 120.
  for (const platform::KeyEvent& key : keys(script)) events.push_back({at += step, key, ""});
  return events;
}

}  // namespace services_test
