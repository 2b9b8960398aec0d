// Builds without Xlib: every window hands its pixels over through SDL.
#include "platform/window/x11_present.h"

namespace platform {

std::unique_ptr<X11Present> X11Present::open(SDL_Window*, const SDL_Surface&) { return nullptr; }

}  // namespace platform
