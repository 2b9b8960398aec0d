#pragma once
// The host keyboard as the PC's: SDL key and text events turned into PC character codes,
// extended-key scan codes and the break request.
#include <SDL.h>

#include "platform/key_map.h"

namespace platform {

// A key press. Printable characters are left to the text events (keys_from_text), which know
// the layout.
KeyDownResult key_from_press(const SDL_Keysym& keysym);

// Alt+Enter switches between a window and the full screen; the program never sees it.
bool is_fullscreen_toggle(const SDL_Keysym& keysym);

}  // namespace platform
