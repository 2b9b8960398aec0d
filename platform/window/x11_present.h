#pragma once
// The window's pixels handed to an X display without waiting for it. SDL's own hand-over
// (SDL_UpdateWindowSurfaceRects) puts the changed part and then waits for the server's answer
// (XSync), so every picture woke the program twice: once to draw, once for the reply. Here the
// part is put with XPutImage, and Xlib sends it with the next reading of the connection (every
// pump and wait reads it, and flushes first). Xlib copies the pixels into its own buffer, so
// the window's pixels may be drawn again at once; a server that falls behind holds the program
// back only by its socket filling up.
#include <SDL.h>

#include <memory>
#include <span>

namespace platform {

class X11Present {
 public:
  // The hand-over to `window`, whose pixels SDL keeps as `pixels`; none when the window is not
  // on an X display or the display does not take those pixels as they are laid out.
  static std::unique_ptr<X11Present> open(SDL_Window* window, const SDL_Surface& pixels);
  virtual ~X11Present() = default;
  // Sends the `parts` of `pixels` (the window's surface, as `open` was given it or SDL made it
  // anew at another size) to the window; false if the display cannot take them.
  virtual bool put(const SDL_Surface& pixels, std::span<const SDL_Rect> parts) = 0;
};

}  // namespace platform
