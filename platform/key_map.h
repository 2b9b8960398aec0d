#pragma once
// The PC keyboard's codes for the keys of a host keyboard, whatever toolkit reports them: each
// back end names the key that went down and the typed text, and this table gives the PC key.
#include <optional>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace platform {

// The keys without a character of their own that the PC gives a code to.
// clang-format off
enum class NamedKey {
  other,  // a key the PC has no code for, or one that types a character
  up, down, left, right, home, end, page_up, page_down, insert, del,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10,
  enter, backspace, tab, escape,
  cancel,  // the break key as some hosts report Ctrl+Break
  pause,
  letter,  // a letter key a-z, for the Ctrl+letter control codes
};
// clang-format on

struct HostKeyPress {
  NamedKey key = NamedKey::other;
  char letter = 0;    // 'a'-'z' when key is NamedKey::letter
  bool ctrl = false;  // Ctrl held, and not as part of AltGr
};

struct KeyDownResult {
  std::optional<KeyEvent> key;  // the PC key this press gives, if it gives one here
  // The press is complete without its text: a text event it causes is not a second key.
  bool swallow_text = false;
};

// A key press. Printable characters are left to the typed text, which knows the layout.
KeyDownResult key_from_press(const HostKeyPress& press);

// Typed text as PC characters; characters code page 437 lacks are dropped, and so are the
// glyphs of control codes, which a keyboard cannot type.
std::vector<KeyEvent> keys_from_text(std::string_view utf8);

}  // namespace platform
