/*
 * Draws into the emulated adapter's pixel memory, one byte per pixel, in modes 1 and 2. Drawing
 * calls get the frame from graphics_memory, which refuses other modes, then write pixel values and
 * report the changed rows. Those values only index the palette, which apply_colours rebuilds from
 * m.colours in mode 1. Lines and boxes clamp their corners to the screen, single pixels off it are
 * ignored, and sprites must fit whole. capture_block and put_block share a packed format of four
 * header bytes followed by rows of whole bytes.
 */
#include "services/graphics.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "services/error.h"
#include "services/internal/machine.h"

namespace services {
namespace {

constexpr std::size_t header_bytes = 4;
constexpr int max_colour_argument = 255;

// The CGA m.colours that pixel values 1-3 show as in mode 1: [palette][bright][value - 1].
constexpr std::array<std::array<std::array<std::uint8_t, 3>, 2>, 2> mode1_palettes{{
    {{{2, 4, 6}, {10, 12, 14}}},  // green, red, brown / light green, light red, yellow
    {{{3, 5, 7}, {11, 13, 15}}},  // cyan, magenta, light grey / light cyan, light magenta, white
}};
// Pixel values in mode 2 are masked to one bit, so drawing uses entries 0 and 1; the other two
// repeat them.
constexpr std::array<std::uint8_t, 4> mode2_colours{0, 15, 0, 15};

platform::Frame& memory(Machine& m) { return machine::adapter(m); }

// Every pixel operation needs a graphics mode.
platform::Frame& graphics_memory(Machine& m, const char* operation) {
  auto& f = memory(m);
  if (f.mode != 1 && f.mode != 2) illegal_function_call(operation);
  return f;
}

int bits_per_pixel(const platform::Frame& f) { return f.mode == 1 ? 2 : 1; }
int width_of(const platform::Frame& f) { return f.pixel_width(); }
std::uint8_t pixel_mask(const platform::Frame& f) { return f.mode == 1 ? 3 : 1; }

// Only the colour bits the mode has count: the default colour 3 is white in mode 2.
std::uint8_t pixel_value(const platform::Frame& f, int colour) {
  return static_cast<std::uint8_t>(colour & pixel_mask(f));
}

std::uint8_t& pixel_at(platform::Frame& f, int x, int y) {
  return f.pixels[static_cast<std::size_t>(y * width_of(f) + x)];
}

bool on_screen(const platform::Frame& f, int x, int y) {
  return x >= 0 && x < width_of(f) && y >= 0 && y < platform::frame_height;
}

struct Point {
  int x;
  int y;
};

// Each end is moved on its own, so a line partly off the screen changes slope instead of being
// cut: (-10,0) to (10,20) is drawn from (0,0) to (10,20).
Point clamped(const platform::Frame& f, int x, int y) {
  return {std::clamp(x, 0, width_of(f) - 1), std::clamp(y, 0, platform::frame_height - 1)};
}

void apply_colours(Machine& m) {
  auto& f = memory(m);
  // The palette must be 0 or 1 to index here, which set_graphics_colours ensures by masking.
  const auto& forms = mode1_palettes[static_cast<std::size_t>(m.colours.palette)];
  const auto& form = forms[m.colours.bright ? 1 : 0];
  f.palette = {static_cast<std::uint8_t>(m.colours.background), form[0], form[1], form[2]};
  machine::picture_changed(f);
}

// Rounds up to whole bytes: 5 pixels of 2 bits are 10 bits, and (10 + 7) / 8 = 2.
int row_bytes(int width_bits) { return (width_bits + 7) / 8; }

// The pixel values of a sprite byte, `bpp` bits each, the first pixel in the high bits.
template <int bpp>
constexpr auto byte_pixels = [] {
  // At 2 bits a pixel, byte 0x1B (binary 00 01 10 11) becomes the values 0, 1, 2, 3.
  constexpr int per_byte = 8 / bpp;
  std::array<std::array<std::uint8_t, per_byte>, 256> pixels{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    for (int i = 0; i < per_byte; ++i) {
      pixels[byte][static_cast<std::size_t>(i)] =
          static_cast<std::uint8_t>(byte >> (8 - bpp * (i + 1)) & ((1U << bpp) - 1));
    }
  }
  return pixels;
}();

// The games put small sprites many times a frame (a rolling ball takes four puts a step), so a
// sprite row is put a byte's pixels at a time.
template <int bpp>
void put_rows(std::span<const std::uint8_t> rows, int stride, int w, int h, std::uint8_t* to, int width,
              PutAction action) {
  constexpr int per_byte = 8 / bpp;
  for (int row = 0; row < h; ++row) {
    const std::uint8_t* in = rows.data() + static_cast<std::size_t>(row * stride);
    std::uint8_t* out = to + static_cast<std::size_t>(row * width);
    for (int b = 0; b * per_byte < w; ++b, out += per_byte) {
      const auto& pixels = byte_pixels<bpp>[in[b]];
      const int n = std::min(per_byte, w - b * per_byte);  // the last byte may be cut short
      if (n == per_byte && action == PutAction::copy) {
        std::copy(pixels.begin(), pixels.end(), out);
      } else {
        for (int i = 0; i < n; ++i) {
          const std::uint8_t value = pixels[static_cast<std::size_t>(i)];
          // Exclusive-or with what is there, so putting the same sprite twice at one place
          // restores the picture.
          out[i] = action == PutAction::copy ? value : static_cast<std::uint8_t>(out[i] ^ value);
        }
      }
    }
  }
}

}  // namespace

namespace machine {

void reset_graphics(Machine& m) {
  // Needed here because default_palette returns in mode 2 before it resets the colours.
  m.colours = Colours{};
  default_palette(m);
}

void default_palette(Machine& m) {
  if (adapter(m).mode == 2) {
    adapter(m).palette = mode2_colours;
    machine::picture_changed(adapter(m));
    return;
  }
  m.colours = Colours{};
  apply_colours(m);
}

void set_graphics_colours(Machine& m, int background, int palette) {
  if (adapter(m).mode != 1) illegal_function_call("set_colors");
  if (background < 0 || background > max_colour_argument || palette < 0 || palette > max_colour_argument) {
    illegal_function_call("set_colors");
  }
  m.colours.background = background & 15;
  // Judged before masking: 9 gives background 9 and the bright form, 16 gives background 0 and
  // still the bright form.
  m.colours.bright = background >= 8;
  m.colours.palette = palette & 1;
  apply_colours(m);
}

}  // namespace machine

// Steps along the longer axis and lets err decide when the shorter one moves. From (0,0) to (4,2)
// err starts at 2, and the pixels are (0,0), (1,1), (2,1), (3,2), (4,2).
void draw_line(Machine& m, int x1, int y1, int x2, int y2, int colour) {
  auto& f = graphics_memory(m, "draw_line");
  const Point from = clamped(f, x1, y1);
  const Point to = clamped(f, x2, y2);
  const int dx = std::abs(to.x - from.x);
  const int dy = std::abs(to.y - from.y);
  const int step_x = to.x >= from.x ? 1 : -1;
  const int step_y = to.y >= from.y ? 1 : -1;
  const bool y_major = dy >= dx;
  const int major = std::max(dx, dy);
  const int minor = std::min(dx, dy);
  const std::uint8_t value = pixel_value(f, colour);
  int err = major / 2;
  int x = from.x;
  int y = from.y;
  // Both ends are drawn, so there are major + 1 steps, and a line with equal ends still sets one
  // pixel.
  for (int i = 0; i <= major; ++i) {
    pixel_at(f, x, y) = value;
    err += minor;
    if (err >= major) {
      err -= major;
      if (y_major) {
        x += step_x;
      } else {
        y += step_y;
      }
    }
    if (y_major) {
      y += step_y;
    } else {
      x += step_x;
    }
  }
  machine::pixel_rows_changed(f, std::min(from.y, to.y), std::max(from.y, to.y) + 1);
}

void fill_box(Machine& m, int x1, int y1, int x2, int y2, int colour) {
  auto& f = graphics_memory(m, "fill_box");
  const Point a = clamped(f, x1, y1);
  const Point b = clamped(f, x2, y2);
  const std::uint8_t value = pixel_value(f, colour);
  for (int y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y) {
    for (int x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x) pixel_at(f, x, y) = value;
  }
  machine::pixel_rows_changed(f, std::min(a.y, b.y), std::max(a.y, b.y) + 1);
}

// Both corners belong to the box, so a dx of 3 fills 4 columns.
void fill_box_offset(Machine& m, int x, int y, int dx, int dy, int colour) {
  fill_box(m, x, y, x + dx, y + dy, colour);
}

void set_pixel(Machine& m, int x, int y, int colour) {
  auto& f = graphics_memory(m, "set_pixel");
  if (!on_screen(f, x, y)) return;
  pixel_at(f, x, y) = pixel_value(f, colour);
  machine::pixel_rows_changed(f, y, y + 1);
}

int get_pixel(Machine& m, int x, int y) {
  auto& f = graphics_memory(m, "get_pixel");
  if (!on_screen(f, x, y)) return -1;
  return pixel_at(f, x, y);
}

void capture_block(Machine& m, int x1, int y1, int x2, int y2, Sprite& sprite) {
  auto& f = graphics_memory(m, "capture_block");
  const Point a = clamped(f, x1, y1);
  const Point b = clamped(f, x2, y2);
  const int bpp = bits_per_pixel(f);
  const int w = std::abs(b.x - a.x) + 1;
  const int h = std::abs(b.y - a.y) + 1;
  const int width_bits = w * bpp;
  const int stride = row_bytes(width_bits);
  const auto needed = header_bytes + static_cast<std::size_t>(h * stride);
  // Checked before the first write, so a sprite that is too small keeps its old contents.
  if (needed > sprite.capacity()) illegal_function_call("capture_block");

  const auto bytes = sprite.bytes();
  // The header holds the width in bits, not pixels, and then the height, each with its low byte
  // first.
  bytes[0] = static_cast<std::uint8_t>(width_bits & 0xFF);
  bytes[1] = static_cast<std::uint8_t>(width_bits >> 8);
  bytes[2] = static_cast<std::uint8_t>(h & 0xFF);
  bytes[3] = static_cast<std::uint8_t>(h >> 8);
  const int left = std::min(a.x, b.x);
  const int top = std::min(a.y, b.y);
  for (int row = 0; row < h; ++row) {
    const auto row_start = header_bytes + static_cast<std::size_t>(row * stride);
    // Cleared first because the pixels are merged in with or; the padding bits stay 0.
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(row_start), stride, std::uint8_t{0});
    for (int col = 0; col < w; ++col) {
      const int bit = col * bpp;
      // The first pixel takes the high bits: at 2 bits each, column 5 starts at bit 10, so it goes
      // into byte 1 shifted by 8 - 2 - 2 = 4.
      const int shift = 8 - bpp - bit % 8;
      const auto value = pixel_at(f, left + col, top + row);
      bytes[row_start + static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(value << shift);
    }
  }
}

void put_block(Machine& m, int x, int y, const Sprite& sprite, PutAction action) {
  auto& f = graphics_memory(m, "put_block");
  if (sprite.capacity() < header_bytes) illegal_function_call("put_block");
  const int bpp = bits_per_pixel(f);
  const int width_bits = sprite.width_bits();
  // Divided by the present mode's pixel size, so a sprite captured in mode 1 is twice as many
  // pixels wide in mode 2.
  const int w = width_bits / bpp;
  const int h = sprite.height();
  const int stride = row_bytes(width_bits);
  // The size comes from the sprite's own header, and put_rows checks no bounds, so it must be
  // tested here.
  if (header_bytes + static_cast<std::size_t>(h * stride) > sprite.capacity()) {
    illegal_function_call("put_block");
  }
  // An empty sprite counts as one pixel, which keeps the tested corner from falling before x or y.
  if (!on_screen(f, x, y) || !on_screen(f, x + std::max(w, 1) - 1, y + std::max(h, 1) - 1)) {
    illegal_function_call("put_block");
  }

  const auto rows = sprite.bytes().subspan(header_bytes);
  std::uint8_t* to = f.pixels.data() + static_cast<std::size_t>(y * width_of(f) + x);
  if (bpp == 2) {
    put_rows<2>(rows, stride, w, h, to, width_of(f), action);
  } else {
    put_rows<1>(rows, stride, w, h, to, width_of(f), action);
  }
  machine::pixel_rows_changed(f, y, y + h);
}

}  // namespace services
