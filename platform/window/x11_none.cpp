// Builds without Xlib: every window hands its pixels over and waits for its events through SDL.
#include "platform/window/x11_events.h"
#include "platform/window/x11_present.h"

namespace platform {

std::unique_ptr<X11Present> X11Present::open(SDL_Window*, const SDL_Surface&) { return nullptr; }

std::unique_ptr<X11EventWait> X11EventWait::open(SDL_Window*) { return nullptr; }

}  // namespace platform
