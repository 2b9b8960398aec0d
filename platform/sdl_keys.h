#pragma once
// The host keyboard as the PC's: SDL key and text events turned into PC character codes,
// extended-key scan codes and the break request.
#include <SDL.h>

#include <optional>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace platform {

struct KeyDownResult {
  std::optional<KeyEvent> key;  // the PC key this press gives, if it gives one here
  // The press is complete without its text: a text event it causes is not a second key.
  bool swallow_text = false;
};

// A key press. Printable characters are left to the text events, which know the layout.
KeyDownResult key_from_press(const SDL_Keysym& keysym);

// Typed text as PC characters; characters code page 437 lacks are dropped, and so are the
// glyphs of control codes, which a keyboard cannot type.
std::vector<KeyEvent> keys_from_text(std::string_view utf8);

// Alt+Enter switches between a window and the full screen; the program never sees it.
bool is_fullscreen_toggle(const SDL_Keysym& keysym);

}  // namespace platform
