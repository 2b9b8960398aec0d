#pragma once
// The wait for a window's events on an X display, on the display's connection itself. SDL's
// own wait reads the connection half a dozen times on its way in and out, each read finding
// nothing; at one wait a display frame that was most of the program's system calls. This wait
// reads it once, sleeps in one poll of the connection, and leaves the reading of what came to
// SDL's pump.
#include <SDL.h>

#include <memory>

namespace platform {

class X11EventWait {
 public:
  // The wait for `window`'s display, for the thread that opens it; none when the window is not
  // on an X display. It keeps SDL's event filter while it lasts.
  static std::unique_ptr<X11EventWait> open(SDL_Window* window);
  virtual ~X11EventWait() = default;
  // Sleeps until the display sends something, an event is pushed into SDL's queue (from
  // another thread too), a signal comes, or `timeout_ms` passes (-1: no end). False only when
  // the time ran out with nothing to read; otherwise the caller pumps SDL's events.
  virtual bool wait(int timeout_ms) = 0;
};

}  // namespace platform
