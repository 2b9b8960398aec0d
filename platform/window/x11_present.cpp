#include "platform/window/x11_present.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform {

namespace {

constexpr int host_byte_order = SDL_BYTEORDER == SDL_BIG_ENDIAN ? MSBFirst : LSBFirst;
constexpr int scanline_pad = 32;

// Whether the server keeps images of `depth` at `bits_per_pixel`, as the window's pixels are.
bool server_takes(Display* display, int depth, int bits_per_pixel) {
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  if (formats == nullptr) return false;
  bool found = false;
  for (int i = 0; i < count; ++i) {
    if (formats[i].depth == depth && formats[i].bits_per_pixel == bits_per_pixel) found = true;
  }
  XFree(formats);
  return found;
}

class XlibPresent final : public X11Present {
 public:
  XlibPresent(Display* display, ::Window window, const XWindowAttributes& attributes, GC gc)
      : display_(display), window_(window), depth_(attributes.depth), visual_(*attributes.visual), gc_(gc) {}
  ~XlibPresent() override { XFreeGC(display_, gc_); }
  XlibPresent(const XlibPresent&) = delete;
  XlibPresent& operator=(const XlibPresent&) = delete;

  bool put(const SDL_Surface& pixels, std::span<const SDL_Rect> parts) override {
    const SDL_PixelFormat& format = *pixels.format;
    if (format.Rmask != visual_.red_mask || format.Gmask != visual_.green_mask || format.Bmask != visual_.blue_mask) {
      return false;
    }
    // The surface's own memory, described to Xlib; nothing is copied until the put.
    XImage image{};
    image.width = pixels.w;
    image.height = pixels.h;
    image.format = ZPixmap;
    image.data = static_cast<char*>(pixels.pixels);
    image.byte_order = host_byte_order;
    image.bitmap_unit = scanline_pad;
    image.bitmap_bit_order = host_byte_order;
    image.bitmap_pad = scanline_pad;
    image.depth = depth_;
    image.bytes_per_line = pixels.pitch;
    image.bits_per_pixel = format.BitsPerPixel;
    image.red_mask = visual_.red_mask;
    image.green_mask = visual_.green_mask;
    image.blue_mask = visual_.blue_mask;
    if (XInitImage(&image) == 0) return false;
    for (const SDL_Rect& part : parts) {
      if (part.w <= 0 || part.h <= 0) continue;
      XPutImage(display_, window_, gc_, &image, part.x, part.y, part.x, part.y, static_cast<unsigned>(part.w),
                static_cast<unsigned>(part.h));
    }
    // Not flushed here: the request goes out when the program next reads the connection or
    // sleeps, within the display frame. Written now, it would wake the server while the program
    // runs on, and the scheduler would take the core from the program for it.
    return true;
  }

 private:
  Display* display_;
  ::Window window_;
  int depth_;
  Visual visual_;
  GC gc_;
};

}  // namespace

std::unique_ptr<X11Present> X11Present::open(SDL_Window* window, const SDL_Surface& pixels) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return nullptr;
  Display* display = info.info.x11.display;
  const ::Window x_window = info.info.x11.window;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, x_window, &attributes) == 0 || attributes.visual == nullptr) return nullptr;
  const SDL_PixelFormat& format = *pixels.format;
  if (format.Rmask != attributes.visual->red_mask || format.Gmask != attributes.visual->green_mask ||
      format.Bmask != attributes.visual->blue_mask || !server_takes(display, attributes.depth, format.BitsPerPixel)) {
    return nullptr;
  }
  GC gc = XCreateGC(display, x_window, 0, nullptr);
  if (gc == nullptr) return nullptr;
  return std::make_unique<XlibPresent>(display, x_window, attributes, gc);
}

}  // namespace platform
