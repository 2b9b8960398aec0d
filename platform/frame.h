#pragma once
// The emulated colour graphics adapter's memory and registers: what the services draw into and
// what a back end turns into the window's picture.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

inline constexpr int text_rows = 25;
inline constexpr int frame_height = 200;
inline constexpr int max_frame_width = 640;

struct Cursor {
  bool shown = false;   // only while a line is being edited in text mode
  int row = 1;          // 1-25
  int column = 1;       // 1-width
  bool insert = false;  // insert mode shows a taller block
};

struct Frame {
  int mode = 0;         // 0 text, 1 = 320x200 four colours, 2 = 640x200 two colours
  bool colour = true;   // text: colour text; mode 1: colour burst on
  int text_width = 80;  // 40 or 80 columns of the text screen
  // Text mode: character and attribute byte of every cell, row by row (80 cells a row, the
  // first text_width used).
  std::array<std::uint8_t, 80 * text_rows * 2> text{};
  // Graphics modes: one colour number per pixel, row by row, pixel_width() pixels a row.
  std::array<std::uint8_t, max_frame_width * frame_height> pixels{};
  // The CGA colour (0-15) that each pixel value shows as in the graphics modes.
  std::array<std::uint8_t, 4> palette{0, 11, 13, 15};
  Cursor cursor;
  // Changes with every change of the picture, so a back end can skip unchanged frames.
  std::uint64_t version = 0;
  // The version at which each pixel row last changed, so a back end that keeps a copy of the
  // picture takes only the rows a change touched: a step of the title's ball is a few rows of
  // the 200. A row never marked (0) is taken as changed every time.
  std::array<std::uint64_t, frame_height> row_versions{};

  int pixel_width() const { return mode == 1 ? 320 : 640; }
  // Width of the picture at one pixel per dot: the graphics resolution, or 8 dots a column.
  int native_width() const { return mode == 0 ? text_width * 8 : pixel_width(); }
};

// Every change of the picture moves its version; one that changes pixels also marks the rows
// [first_row, end_row) it touched (clamped to the picture).
inline void picture_changed(Frame& frame) { ++frame.version; }
inline void pixel_rows_changed(Frame& frame, int first_row, int end_row) {
  ++frame.version;
  const auto first = frame.row_versions.begin() + std::clamp(first_row, 0, frame_height);
  const auto end = frame.row_versions.begin() + std::clamp(end_row, 0, frame_height);
  if (first < end) std::fill(first, end, frame.version);
}
inline void all_pixels_changed(Frame& frame) { pixel_rows_changed(frame, 0, frame_height); }

// Copies into `to` what `from` shows in its mode: every field a back end reads, the text cells
// and, in the graphics modes, the pixel rows from `first_row` up to `end_row` with their marks
// (all of them unless the caller knows the others to be equal already). The pixels a mode does
// not show are left as they were: copying the whole frame would move 132 KB for every picture.
inline void copy_shown(const Frame& from, Frame& to, int first_row = 0, int end_row = frame_height) {
  to.mode = from.mode;
  to.colour = from.colour;
  to.text_width = from.text_width;
  to.text = from.text;
  to.palette = from.palette;
  to.cursor = from.cursor;
  to.version = from.version;
  if (from.mode == 0) return;
  const auto width = static_cast<std::ptrdiff_t>(from.pixel_width());
  const auto first = from.pixels.begin() + std::clamp(first_row, 0, frame_height) * width;
  const auto end = from.pixels.begin() + std::clamp(end_row, 0, frame_height) * width;
  if (first >= end) return;
  std::copy(first, end, to.pixels.begin() + (first - from.pixels.begin()));
  const auto marks = from.row_versions.begin() + std::clamp(first_row, 0, frame_height);
  std::copy(marks, from.row_versions.begin() + std::clamp(end_row, 0, frame_height),
            to.row_versions.begin() + (marks - from.row_versions.begin()));
}

// Whether the picture changes by itself as time goes on: the cursor of a text screen, or
// blinking text, so a back end must keep drawing it while the program waits.
inline bool frame_blinks(const Frame& frame) {
  if (frame.mode != 0) return false;
  if (frame.cursor.shown) return true;
  for (std::size_t i = 1; i < frame.text.size(); i += 2) {
    if ((frame.text[i] & 0x80) != 0) return true;
  }
  return false;
}

}  // namespace platform
