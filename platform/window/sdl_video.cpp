#include "platform/window/sdl_video.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/render.h"
#include "platform/window/sdl_drawable.h"

namespace platform {

namespace {

constexpr int aspect_w = 4;
constexpr int aspect_h = 3;
constexpr double default_refresh_hz = 60.0;
constexpr int min_window_w = 320;
constexpr int min_window_h = 240;

// Room left on the display for the window's frame and the desktop's panels.
constexpr int frame_margin_w = 32;
constexpr int frame_margin_h = 64;

// 1280x960 or 960x720 when the display has room, else the largest 4:3 window that fits.
SDL_Point default_window_size() {
  constexpr std::array<SDL_Point, 2> sizes{{{1280, 960}, {960, 720}}};
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return sizes[1];
  const int room_w = usable.w - frame_margin_w;
  const int room_h = usable.h - frame_margin_h;
  for (const SDL_Point size : sizes) {
    if (size.x <= room_w && size.y <= room_h) return size;
  }
  const int h = std::max(min_window_h, std::min(room_h, room_w * aspect_h / aspect_w)) / aspect_h * aspect_h;
  return {h * aspect_w / aspect_h, h};
}

// Whether the machine has a graphics device to draw with. Without one, the host's OpenGL is a
// software rasteriser that spends a dozen threads and tens of megabytes on each picture, and
// even SDL's own software renderer enlarges and sends the whole window every time.
bool has_graphics_device() {
#ifdef __linux__
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().starts_with("renderD") && access(entry.path().c_str(), R_OK | W_OK) == 0) {
      return true;
    }
  }
  return false;
#else
  return true;
#endif
}

}  // namespace

PictureLayout picture_layout(int output_w, int output_h, int native_w) {
  PictureLayout layout;
  int w = output_w;
  int h = output_h;
  if (w * aspect_h > h * aspect_w) {
    w = (h * aspect_w + aspect_h / 2) / aspect_h;
  } else {
    h = (w * aspect_h + aspect_w / 2) / aspect_w;
  }
  layout.picture = {(output_w - w) / 2, (output_h - h) / 2, w, h};
  layout.scale_x = std::max(1, w / native_w);
  layout.scale_y = std::max(1, h / frame_height);
  return layout;
}

SdlVideo::SdlVideo(const std::string& title) {
  const SDL_Point size = default_window_size();
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
  SDL_SetWindowMinimumSize(window_, min_window_w, min_window_h);
  drawable_ = drawable_size(window_);
  // With no graphics device the picture is drawn on the window's own pixels, unless the user
  // has asked SDL for a renderer.
  if (!has_graphics_device() && SDL_getenv("SDL_RENDER_DRIVER") == nullptr) {
    // Otherwise SDL would keep the window's pixels in an OpenGL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(window_) != nullptr) return;
    // A display that lends no pixels of its own: SDL's renderer after all.
  }
  // No vertical sync: a present must never hold the program past a deadline.
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    const std::string error = SDL_GetError();
    SDL_DestroyWindow(window_);
    throw std::runtime_error("cannot open a window: no way to draw in it: " + error);
  }
}

SdlVideo::~SdlVideo() {
  drop_textures();
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
}

void SdlVideo::redraw_all() {
  drawable_ = drawable_size(window_);
  surface_picture_.redraw_all();
}

void SdlVideo::drop_textures() {
  surface_picture_.redraw_all();
  if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
  if (native_ != nullptr) SDL_DestroyTexture(native_);
  scaled_ = nullptr;
  native_ = nullptr;
  native_w_ = scaled_w_ = scaled_h_ = 0;
}

bool SdlVideo::ensure_textures(int native_w, int scaled_w, int scaled_h) {
  if (native_ == nullptr || native_w != native_w_) {
    if (native_ != nullptr) SDL_DestroyTexture(native_);
    native_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, native_w, frame_height);
    if (native_ == nullptr) return false;
    SDL_SetTextureScaleMode(native_, SDL_ScaleModeNearest);
    native_w_ = native_w;
  }
  if (scaled_ == nullptr || scaled_w != scaled_w_ || scaled_h != scaled_h_) {
    if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
    scaled_ = nullptr;
    if (SDL_RenderTargetSupported(renderer_)) {
      scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, scaled_w, scaled_h);
    }
    if (scaled_ != nullptr) SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
    scaled_w_ = scaled_w;
    scaled_h_ = scaled_h;
  }
  return true;
}

void SdlVideo::show(const Frame* frame, bool blink_on) {
  if (renderer_ == nullptr) {
    surface_picture_.show(window_, drawable_, frame, blink_on);
    return;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (frame != nullptr) {
    const int native_w = frame->native_width();
    int output_w = 0;
    int output_h = 0;
    SDL_GetRendererOutputSize(renderer_, &output_w, &output_h);
    // Only the part of the output that the window really has is seen.
    output_w = std::min(output_w, drawable_.x);
    output_h = std::min(output_h, drawable_.y);
    const PictureLayout layout = picture_layout(output_w, output_h, native_w);
    const int scaled_w = native_w * layout.scale_x;
    const int scaled_h = frame_height * layout.scale_y;
    if (ensure_textures(native_w, scaled_w, scaled_h)) {
      rgb_.resize(static_cast<std::size_t>(native_w) * frame_height);
      render_rgb(*frame, blink_on, rgb_);
      SDL_UpdateTexture(native_, nullptr, rgb_.data(), native_w * static_cast<int>(sizeof(std::uint32_t)));
      if (scaled_ != nullptr && SDL_SetRenderTarget(renderer_, scaled_) == 0) {
        SDL_RenderCopy(renderer_, native_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderCopy(renderer_, scaled_, nullptr, &layout.picture);
      } else {
        // Without a texture to draw into: one nearest-neighbour stretch, still sharp.
        SDL_RenderCopy(renderer_, native_, nullptr, &layout.picture);
      }
    }
  }
  SDL_RenderPresent(renderer_);
}

void SdlVideo::toggle_fullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  // Whether or not the display carries the change out, the picture follows what it does.
  redraw_all();
  // The mouse has no use in the games; on the full screen its pointer would only be in the way.
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
}

double SdlVideo::refresh_hz() const {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0) {
    return default_refresh_hz;
  }
  return mode.refresh_rate;
}

}  // namespace platform
