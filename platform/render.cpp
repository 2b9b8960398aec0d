#include "platform/render.h"

#include <array>
#include <cstddef>
#include <stdexcept>

#include "platform/font.h"

namespace platform {
namespace {

constexpr std::array<std::uint32_t, 16> cga_colours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

constexpr int cell_size = 8;
constexpr int text_stride = 80;  // cells a row in the adapter's text memory
constexpr std::uint8_t blink_bit = 0x80;
// The line-editing cursor covers the cell's bottom two scan lines, or its lower half while
// insert mode is on.
constexpr int cursor_first_row = 6;
constexpr int insert_cursor_first_row = 4;

void render_text(const Frame& frame, bool blink_on, std::span<std::uint32_t> out) {
  const int width = frame.text_width;
  const int pitch = width * cell_size;
  const bool cursor_visible = frame.cursor.shown && blink_on && frame.cursor.row >= 1 &&
                              frame.cursor.row <= text_rows && frame.cursor.column >= 1 &&
                              frame.cursor.column <= width;
  // The colour switch only changes the composite signal; an RGB monitor shows the same colours.
  for (int row = 0; row < text_rows; ++row) {
    for (int col = 0; col < width; ++col) {
      const std::size_t cell = static_cast<std::size_t>((row * text_stride + col) * 2);
      const std::uint8_t code = frame.text[cell];
      const std::uint8_t attribute = frame.text[cell + 1];
      const std::uint32_t fg = cga_colours[attribute & 0x0F];
      const std::uint32_t bg = cga_colours[(attribute >> 4) & 0x07];
      const bool hidden = (attribute & blink_bit) != 0 && !blink_on;
      const Glyph& shape = glyph(code);
      int cursor_from = cell_size;
      if (cursor_visible && frame.cursor.row == row + 1 && frame.cursor.column == col + 1) {
        cursor_from = frame.cursor.insert ? insert_cursor_first_row : cursor_first_row;
      }
      std::uint32_t* dst = out.data() + static_cast<std::ptrdiff_t>(row * cell_size * pitch + col * cell_size);
      for (int y = 0; y < cell_size; ++y, dst += pitch) {
        unsigned bits = hidden ? 0u : shape[static_cast<std::size_t>(y)];
        if (y >= cursor_from) bits = 0xFFu;
        for (int x = 0; x < cell_size; ++x) dst[x] = (bits & (0x80u >> x)) != 0 ? fg : bg;
      }
    }
  }
}

void render_pixels(const Frame& frame, std::span<std::uint32_t> out) {
  const std::uint8_t mask = frame.mode == 1 ? 3 : 1;
  std::array<std::uint32_t, 4> lookup{};
  for (std::size_t i = 0; i < lookup.size(); ++i) lookup[i] = cga_rgb(frame.palette[i]);
  const std::size_t count = static_cast<std::size_t>(frame.pixel_width() * frame_height);
  for (std::size_t i = 0; i < count; ++i) out[i] = lookup[frame.pixels[i] & mask];
}

}  // namespace

std::uint32_t cga_rgb(int colour) { return cga_colours[static_cast<std::size_t>(colour & 0x0F)]; }

void render_rgb(const Frame& frame, bool blink_on, std::span<std::uint32_t> out) {
  const std::size_t needed = static_cast<std::size_t>(frame.native_width() * frame_height);
  if (out.size() < needed) throw std::invalid_argument("render_rgb: picture buffer too small");
  if (frame.mode == 0 && (frame.text_width < 1 || frame.text_width > text_stride)) {
    throw std::invalid_argument("render_rgb: text width out of range");
  }
  if (frame.mode == 0) {
    render_text(frame, blink_on, out);
  } else {
    render_pixels(frame, out);
  }
}

}  // namespace platform
