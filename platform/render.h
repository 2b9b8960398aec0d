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

}  // namespace platform
