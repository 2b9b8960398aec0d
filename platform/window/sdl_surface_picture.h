#pragma once
// The picture drawn by the processor straight into the window's own pixels, for a machine with
// no graphics device: the same enlargement as the renderer's (whole factors, then a linear
// stretch for the remainder), but only the part of the window that shows a changed dot is
// drawn and handed to the display. A blinking cursor or a typed letter costs a few hundred
// pixels instead of the whole window.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/frame.h"
#include "platform/window/x11_present.h"

namespace platform {

class SurfacePicture {
 public:
  // Draws `frame` (black before the first) into the window and shows what changed: the pixel
  // rows whose marks moved since the last show (a FrameCopy's frame, or one whose every change of
  // pixels marks its rows). The picture fills `area` at the top left of the window's pixels:
  // the part the window really shows, which can be smaller than the pixels SDL keeps for it.
  void show(SDL_Window* window, SDL_Point area, const Frame* frame, bool blink_on);
  // The window's pixels may have been lost (uncovered, resized): the next show draws them all.
  void redraw_all() { whole_ = true; }

 private:
  // For one output column or row: the two dots it lies between and the weight of the second,
  // in 256ths.
  struct Tap {
    int first = 0;
    int second = 0;
    std::uint32_t weight = 0;
  };
  void plan(int output_w, int output_h, int native_w);
  void draw_rows(SDL_Surface* surface, int x0, int x1, int y0, int y1);
  // Hands `parts` of the window's pixels to the display: straight to an X server when the
  // window is on one, else through SDL.
  void hand_over(SDL_Window* window, const SDL_Surface& surface, std::span<const SDL_Rect> parts);
  // What the next show compares with: all `frame` shows but its pixels, which the marks of its
  // rows stand for.
  void remember_shown(const Frame& frame, bool blink_on);

  bool whole_ = true;
  SDL_Window* window_ = nullptr;     // the window the hand-over below was opened for
  std::unique_ptr<X11Present> x11_;  // none: SDL hands the pixels over
  SDL_Surface* surface_ = nullptr;   // the window's pixels as last drawn
  int surface_w_ = 0;
  int surface_h_ = 0;
  SDL_Point area_{};
  int native_w_ = 0;
  SDL_Rect picture_{};
  std::vector<Tap> columns_;               // one per column of the picture
  std::vector<Tap> rows_;                  // one per row of the picture
  Frame shown_frame_;                      // the shown frame's cells, colours and row marks
  bool shown_blink_ = true;                // and the blink phase it was drawn in
  std::vector<std::uint32_t> dots_;        // the dots the window shows, one pixel per dot, 0xRRGGBB
  std::vector<std::uint32_t> fresh_dots_;  // the rows of a new frame that may have changed
  std::vector<std::uint32_t> line_;        // one dot row stretched across the picture
  std::vector<std::uint32_t> next_line_;   // the row below it, when a picture row blends two
  std::vector<std::uint32_t> blended_;     // the two mixed
};

}  // namespace platform
