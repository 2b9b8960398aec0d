#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/font.h"
#include "services/internal/machine.h"
#include "services/internal/text_cells.h"

namespace services::text {
namespace {

constexpr int cell_size = 8;
constexpr int scroll_rows = 24;
constexpr std::size_t row_bytes = 80 * 2;

std::size_t text_index(Cell cell) {
  return (static_cast<std::size_t>(cell.row - 1) * 80 + static_cast<std::size_t>(cell.column - 1)) * 2;
}

std::size_t pixel_index(const platform::Frame& f, int x, int y) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(f.pixel_width()) + static_cast<std::size_t>(x);
}

// Each row of glyph dots as its eight pixels in each ink, the leftmost dot (the high bit)
// first: a row is copied as one run instead of drawn dot by dot, as the games print whole lines.
using DotRow = std::array<std::uint8_t, cell_size>;
constexpr auto dot_pixels = [] {
  std::array<std::array<DotRow, 256>, 4> pixels{};
  for (std::size_t ink = 0; ink < pixels.size(); ++ink) {
    for (std::size_t bits = 0; bits < 256; ++bits) {
      for (std::size_t dx = 0; dx < cell_size; ++dx) {
        pixels[ink][bits][dx] = (bits >> (7 - dx) & 1U) != 0 ? static_cast<std::uint8_t>(ink) : std::uint8_t{0};
      }
    }
  }
  return pixels;
}();

// Glyph dots are colour 3 in mode 1 and colour 1 in mode 2, the only colour there.
std::uint8_t glyph_colour(const platform::Frame& f) { return f.mode == 1 ? 3 : 1; }

// The pixels of text row `row` (1-25) in a graphics mode, all set to `fill`.
void fill_pixel_band(platform::Frame& f, int row, std::uint8_t fill) {
  const auto first = f.pixels.begin() + static_cast<std::ptrdiff_t>(pixel_index(f, 0, (row - 1) * cell_size));
  std::fill_n(first, f.pixel_width() * cell_size, fill);
}

}  // namespace

void draw_glyph(Machine& m, Cell cell, std::uint8_t c, std::uint8_t attribute) {
  auto& f = machine::adapter(m);
  if (f.mode == 0) {
    const std::size_t i = text_index(cell);
    f.text[i] = c;
    f.text[i + 1] = attribute;
    machine::picture_changed(f);
  } else {
    const auto& dots = platform::glyph(c);
    const std::uint8_t ink = glyph_colour(f);
    const int x0 = (cell.column - 1) * cell_size;
    const int y0 = (cell.row - 1) * cell_size;
    const auto& rows = dot_pixels[ink];
    for (int dy = 0; dy < cell_size; ++dy) {
      const DotRow& row = rows[dots[static_cast<std::size_t>(dy)]];
      std::copy(row.begin(), row.end(), f.pixels.begin() + static_cast<std::ptrdiff_t>(pixel_index(f, x0, y0 + dy)));
    }
    machine::pixel_rows_changed(f, y0, y0 + cell_size);
  }
}

void blank_row(Machine& m, int row, std::uint8_t fill) {
  auto& f = machine::adapter(m);
  if (f.mode == 0) {
    for (int column = 1; column <= 80; ++column) {
      const std::size_t i = text_index({row, column});
      f.text[i] = ' ';
      f.text[i + 1] = fill;
    }
    machine::picture_changed(f);
  } else {
    fill_pixel_band(f, row, fill);
    machine::pixel_rows_changed(f, (row - 1) * cell_size, row * cell_size);
  }
}

void blank_all(Machine& m, std::uint8_t fill) {
  for (int row = 1; row <= platform::text_rows; ++row) blank_row(m, row, fill);
}

void scroll_up(Machine& m, std::uint8_t fill) {
  auto& f = machine::adapter(m);
  if (f.mode == 0) {
    const auto first = f.text.begin();
    std::copy(first + row_bytes, first + row_bytes * scroll_rows, first);
    blank_row(m, scroll_rows, fill);
    return;
  }
  // One change of the picture, as the text screen's scroll is: the moved rows and the new one.
  const auto first = f.pixels.begin();
  const auto band = static_cast<std::ptrdiff_t>(pixel_index(f, 0, cell_size));
  std::copy(first + band, first + band * scroll_rows, first);
  fill_pixel_band(f, scroll_rows, fill);
  machine::pixel_rows_changed(f, 0, scroll_rows * cell_size);
}

void toggle_block_mark(Machine& m, Cell cell, bool lower_half) {
  auto& f = machine::adapter(m);
  const int x0 = (cell.column - 1) * cell_size;
  const int y0 = (cell.row - 1) * cell_size;
  const std::uint8_t mark = glyph_colour(f);
  const int first_dy = lower_half ? cell_size / 2 : 0;
  for (int dy = first_dy; dy < cell_size; ++dy) {
    for (int dx = 0; dx < cell_size; ++dx) f.pixels[pixel_index(f, x0 + dx, y0 + dy)] ^= mark;
  }
  machine::pixel_rows_changed(f, y0 + first_dy, y0 + cell_size);
}

}  // namespace services::text
