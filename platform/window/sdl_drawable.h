#pragma once
// The size of the window's drawable as the display has it now. SDL's own idea of it can be
// wrong for good: with no window manager, a request for the full screen is never carried out,
// yet SDL takes the window for full-screen size until it is resized by hand.
#include <SDL.h>

namespace platform {

// The window's pixels as the display server has them; SDL's size where it cannot be asked.
SDL_Point drawable_size(SDL_Window* window);

}  // namespace platform
