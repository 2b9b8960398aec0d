#pragma once
// The page's keyboard as the PC's: a browser key press (its KeyboardEvent.key, code and
// modifiers) turned into PC keys by the table the window uses. Letters and punctuation go by
// the character the layout types; the digit row and the keypad's digits also by their place.
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace platform {

struct BrowserKeyPress {
  std::string_view key;  // KeyboardEvent.key: "a", "A", "é", "Enter", "ArrowUp", "F5", ...
  bool ctrl = false;
  bool alt = false;
  bool meta = false;        // the Command or Windows key: the browser's and the desktop's shortcuts
  std::string_view code{};  // KeyboardEvent.code, the key's place: "Digit1", "Numpad4", "KeyQ", ...
  bool shift = false;
};

struct BrowserKeyResult {
  std::vector<KeyEvent> keys;  // the PC keys the press gives, in order
  // The page takes the press from the browser, so that space, the arrows, Backspace and Tab do
  // not scroll, go back or move the focus.
  bool taken = false;
};

BrowserKeyResult keys_from_browser(const BrowserKeyPress& press);

}  // namespace platform
