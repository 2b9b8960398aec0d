/*
 * Starts from SDL's own pixel size and, when the window turns out to live on an X11 display,
 * replaces it with the geometry the server reports.
 */
#include "platform/window/sdl_drawable.h"

#include <SDL_syswm.h>

namespace platform {

SDL_Point drawable_size(SDL_Window* window) {
  SDL_Point size{};
  SDL_GetWindowSizeInPixels(window, &size.x, &size.y);
#if defined(SDL_VIDEO_DRIVER_X11) && defined(HAVE_XLIB)
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo fails unless the version is filled in first, and SDL's size would then
  // stand.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    ::Window root = 0;
    int x = 0;
    int y = 0;
    unsigned int w = 0;
    unsigned int h = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    if (XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border, &depth) != 0) {
      size = {static_cast<int>(w), static_cast<int>(h)};
    }
  }
#endif
  return size;
}

}  // namespace platform
