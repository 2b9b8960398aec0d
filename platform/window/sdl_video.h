#pragma once
// The window and its picture: the adapter's frame rendered at one pixel per dot, scaled to a
// 4:3 picture by whole factors (nearest) and then by a linear filter for the small remainder,
// so that every dot comes out the same size and the edges stay crisp. Black bars fill the rest.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/frame.h"
#include "platform/window/sdl_surface_picture.h"

namespace platform {

// Where the picture goes in a window (or screen) of `output_w` x `output_h` pixels, and the
// whole factors by which the native picture is enlarged before the linear stretch.
struct PictureLayout {
  SDL_Rect picture{};
  int scale_x = 1;
  int scale_y = 1;
};
PictureLayout picture_layout(int output_w, int output_h, int native_w);

class SdlVideo {
 public:
  // Opens the window; throws std::runtime_error when it cannot.
  explicit SdlVideo(const std::string& title);
  ~SdlVideo();
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;

  // Draws `frame` (nothing but black before the first frame) and shows it.
  void show(const Frame* frame, bool blink_on);
  void toggle_fullscreen();
  // The textures' contents were lost (a reset of the graphics device): make them anew.
  void drop_textures();
  // The window's contents may have been lost or its size changed (uncovered, resized, full
  // screen or back): the next show draws it all, at the size the display now gives the window.
  void redraw_all();
  // The refresh rate of the display the window is on.
  double refresh_hz() const;
  std::uint32_t window_id() const { return SDL_GetWindowID(window_); }
  SDL_Window* window() const { return window_; }

 private:
  bool ensure_textures(int native_w, int scaled_w, int scaled_h);

  SDL_Window* window_ = nullptr;
  SDL_Point drawable_{};              // the window's pixels as the display had them at the last size change
  SDL_Renderer* renderer_ = nullptr;  // none when the picture is drawn on the window's pixels
  SurfacePicture surface_picture_;
  SDL_Texture* native_ = nullptr;  // the frame at one pixel per dot
  SDL_Texture* scaled_ = nullptr;  // the frame enlarged by whole factors
  int native_w_ = 0;
  int scaled_w_ = 0;
  int scaled_h_ = 0;
  std::vector<std::uint32_t> rgb_;
};

}  // namespace platform
