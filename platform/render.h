#pragma once
// Turns the adapter's memory into an RGB picture at one pixel per dot (320 or 640 by 200),
// as the CGA monitor showed it.
#include <cstdint>
#include <span>

#include "platform/frame.h"

namespace platform {

// 0xRRGGBB of the sixteen CGA colours, brown as the monitor showed it.
std::uint32_t cga_rgb(int colour);

// Renders `frame` into `out` (frame.native_width() x 200 pixels, 0xRRGGBB). `blink_on` is the
// phase of blinking text and of the line-editing cursor.
void render_rgb(const Frame& frame, bool blink_on, std::span<std::uint32_t> out);

// Dot rows [first, end) of the picture; empty when first == end.
struct RowRange {
  int first = 0;
  int end = 0;
  bool empty() const { return first >= end; }
  bool operator==(const RowRange&) const = default;
};

// Renders only the dot rows `rows` of `frame` into `out`, laid out as render_rgb lays out the
// whole picture; the other rows of `out` are left as they are.
void render_rgb_rows(const Frame& frame, bool blink_on, RowRange rows, std::span<std::uint32_t> out);

// The dot rows outside of which `now` rendered with `now_blink` is the same as `was` rendered
// with `was_blink`, found from the adapter's memory without rendering: the rows of changed
// text cells or pixels, of text that blinks when the phase changed, of the cursor where it
// moved, changed its shape or blinked. A change of mode, text width or palette gives all rows.
RowRange changed_rows(const Frame& was, bool was_blink, const Frame& now, bool now_blink);
// The same, but the pixel rows are those whose marks (row_versions) differ, without a look at
// their pixels: for two frames whose marks come from one FrameCopy, where a row with the same
// mark holds the same pixels.
RowRange marked_rows(const Frame& was, bool was_blink, const Frame& now, bool now_blink);

}  // namespace platform
