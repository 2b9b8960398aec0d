/*
 * Draws a frame's text cells or pixels as 0xRRGGBB dots, and works out which dot rows may differ
 * between two frames so that a caller can redraw just those. Drawing passes through check and
 * then, by frame.mode, to render_text (mode 0) or render_pixels. Comparing passes through
 * changed_rows_by, which is handed one of two ways to find pixel rows. Both halves take the text
 * cursor from shown_cursor, so what is drawn and what is reported as changed follow one rule. No
 * state is kept between calls.
 */
#include "platform/render.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <stdexcept>

#include "platform/font.h"

namespace platform {
namespace {

// A cell's foreground can reach all sixteen entries, but its background only the first eight,
// because the top attribute bit is the blink flag.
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

// The cell the line-editing cursor shows in, with the phase `blink_on`.
struct ShownCursor {
  bool visible = false;
  int row = 0;     // 0-24
  int column = 0;  // 0-based
  bool insert = false;
  bool operator==(const ShownCursor&) const = default;
};

ShownCursor shown_cursor(const Frame& frame, bool blink_on) {
  const Cursor& c = frame.cursor;
  // Every hidden cursor comes back as the same default value, so two of them compare equal
  // wherever they stand and changed_text_rows marks nothing for them.
  if (!c.shown || !blink_on || c.row < 1 || c.row > text_rows || c.column < 1 || c.column > frame.text_width) {
    return {};
  }
  return {true, c.row - 1, c.column - 1, c.insert};
}

// Past 80 columns a row's cells would run into the next row's memory.
bool text_width_valid(const Frame& frame) { return frame.text_width >= 1 && frame.text_width <= text_stride; }

// Dot rows [first_row, end_row) of the text screen.
void render_text(const Frame& frame, bool blink_on, int first_row, int end_row, std::span<std::uint32_t> out) {
  const int width = frame.text_width;
  // The picture is packed to the text width, so 40 columns give a pitch of 320 dots, while the
  // text memory keeps its stride of 80 cells.
  const int pitch = width * cell_size;
  const ShownCursor cursor = shown_cursor(frame, blink_on);
  // The colour switch only changes the composite signal; an RGB monitor shows the same colours.
  for (int row = first_row / cell_size; row * cell_size < end_row; ++row) {
    // The first and last text rows may be cut by the range: for dot rows 10 to 13 only row 1 is
    // visited, with y_from 2 and y_end 5.
    const int y_from = std::max(0, first_row - row * cell_size);
    const int y_end = std::min(cell_size, end_row - row * cell_size);
    for (int col = 0; col < width; ++col) {
      // Each cell is a character byte followed by its attribute byte: row 1, column 2 lies at byte
      // (80 + 2) * 2 = 164, whatever the text width.
      const std::size_t cell = static_cast<std::size_t>((row * text_stride + col) * 2);
      const std::uint8_t code = frame.text[cell];
      const std::uint8_t attribute = frame.text[cell + 1];
      const std::uint32_t fg = cga_colours[attribute & 0x0F];
      const std::uint32_t bg = cga_colours[(attribute >> 4) & 0x07];
      const bool hidden = (attribute & blink_bit) != 0 && !blink_on;
      const Glyph& shape = glyph(code);
      // One past the last scan line, so without a cursor here the test in the loop below never
      // holds.
      int cursor_from = cell_size;
      if (cursor.visible && cursor.row == row && cursor.column == col) {
        cursor_from = cursor.insert ? insert_cursor_first_row : cursor_first_row;
      }
      std::uint32_t* dst =
          out.data() + static_cast<std::ptrdiff_t>((row * cell_size + y_from) * pitch + col * cell_size);
      for (int y = y_from; y < y_end; ++y, dst += pitch) {
        unsigned bits = hidden ? 0u : shape[static_cast<std::size_t>(y)];
        // Setting all eight bits makes the cursor a solid bar in the cell's foreground colour,
        // whatever dots the glyph has there.
        if (y >= cursor_from) bits = 0xFFu;
        // The highest bit is the leftmost dot: 0xC0 gives two foreground dots and then six of
        // background.
        for (int x = 0; x < cell_size; ++x) dst[x] = (bits & (0x80u >> x)) != 0 ? fg : bg;
      }
    }
  }
}

void render_pixels(const Frame& frame, int first_row, int end_row, std::span<std::uint32_t> out) {
  // The mask picks four colours in mode 1 and two otherwise, and also keeps the index inside the
  // lookup table.
  const std::uint8_t mask = frame.mode == 1 ? 3 : 1;
  std::array<std::uint32_t, 4> lookup{};
  for (std::size_t i = 0; i < lookup.size(); ++i) lookup[i] = cga_rgb(frame.palette[i]);
  const auto width = static_cast<std::size_t>(frame.pixel_width());
  // Whole rows lie one after another, so a single index covers the range: at width 320, rows 2 to
  // 4 are dots 640 to 1279.
  const std::size_t end = static_cast<std::size_t>(end_row) * width;
  for (std::size_t i = static_cast<std::size_t>(first_row) * width; i < end; ++i) {
    out[i] = lookup[frame.pixels[i] & mask];
  }
}

// Nothing here checks bounds: offset + length must lie within both spans.
bool rows_differ(std::span<const std::uint8_t> was, std::span<const std::uint8_t> now, std::size_t offset,
                 std::size_t length) {
  return std::memcmp(was.data() + offset, now.data() + offset, length) != 0;
}

// The character is not looked at, so a blinking cell counts even if its glyph shows nothing.
bool row_blinks(const Frame& frame, int row) {
  const std::size_t start = static_cast<std::size_t>(row * text_stride * 2);
  const std::size_t end = start + static_cast<std::size_t>(frame.text_width * 2);
  for (std::size_t i = start + 1; i < end; i += 2) {
    if ((frame.text[i] & blink_bit) != 0) return true;
  }
  return false;
}

// Expects both frames in text mode with the same valid width, which changed_rows_by has made sure
// of. The result is one span, so changes in rows 2 and 20 alone give dot rows 16 to 168, with the
// unchanged rows between included.
RowRange changed_text_rows(const Frame& was, bool was_blink, const Frame& now, bool now_blink) {
  const ShownCursor was_cursor = shown_cursor(was, was_blink);
  const ShownCursor now_cursor = shown_cursor(now, now_blink);
  const bool phase_changed = was_blink != now_blink;
  const auto row_bytes = static_cast<std::size_t>(now.text_width * 2);
  // Starting inside out lets the first mark set both limits. A mark makes the end at least 8, so
  // an end still at 0 means that nothing changed.
  RowRange range{frame_height, 0};
  const auto mark = [&range](int row) {
    range.first = std::min(range.first, row * cell_size);
    range.end = std::max(range.end, (row + 1) * cell_size);
  };
  for (int row = 0; row < text_rows; ++row) {
    const auto offset = static_cast<std::size_t>(row * text_stride * 2);
    // The bytes are the same in both when they do not differ, so one frame's blink bits serve.
    if (rows_differ(was.text, now.text, offset, row_bytes) || (phase_changed && row_blinks(now, row))) mark(row);
  }
  // Both places count: the old row must lose the cursor and the new one must gain it.
  if (was_cursor != now_cursor) {
    if (was_cursor.visible) mark(was_cursor.row);
    if (now_cursor.visible) mark(now_cursor.row);
  }
  if (range.end == 0) return {};
  return range;
}

RowRange changed_pixel_rows(const Frame& was, const Frame& now) {
  const auto width = static_cast<std::size_t>(now.pixel_width());
  int first = 0;
  while (first < frame_height && !rows_differ(was.pixels, now.pixels, static_cast<std::size_t>(first) * width, width)) {
    ++first;
  }
  if (first == frame_height) return {};
  // The scan upwards needs no bound of its own, since row `first` is known to differ and stops it
  // at the latest.
  int last = frame_height - 1;
  while (!rows_differ(was.pixels, now.pixels, static_cast<std::size_t>(last) * width, width)) --last;
  return {first, last + 1};
}

// Marks are compared only for equality, so it does not matter which frame has the higher one.
RowRange marked_pixel_rows(const Frame& was, const Frame& now) {
  int first = 0;
  while (first < frame_height &&
         was.row_versions[static_cast<std::size_t>(first)] == now.row_versions[static_cast<std::size_t>(first)]) {
    ++first;
  }
  if (first == frame_height) return {};
  int last = frame_height - 1;
  while (was.row_versions[static_cast<std::size_t>(last)] == now.row_versions[static_cast<std::size_t>(last)]) --last;
  return {first, last + 1};
}

// What changed_rows and marked_rows share: only the pixel rows are found differently.
RowRange changed_rows_by(const Frame& was, bool was_blink, const Frame& now, bool now_blink,
                         RowRange (*pixel_rows)(const Frame&, const Frame&)) {
  const bool same_kind = was.mode == now.mode && (now.mode != 0 || was.text_width == now.text_width);
  // A text width out of range is answered before changed_text_rows would use it to read memory;
  // drawing such a frame then throws in check.
  if (!same_kind || (now.mode == 0 && !text_width_valid(now))) return {0, frame_height};
  if (now.mode == 0) return changed_text_rows(was, was_blink, now, now_blink);
  // Mode 2 shows only the first two palette entries; a change of the others redraws for nothing,
  // which costs only time.
  if (was.palette != now.palette) return {0, frame_height};
  // The blink phases and the cursor play no part here, because render_pixels draws neither.
  return pixel_rows(was, now);
}

// Runs before anything is written. The buffer must hold the whole picture even for a few rows,
// because they are written at their place in it.
void check(const Frame& frame, std::span<std::uint32_t> out) {
  const std::size_t needed = static_cast<std::size_t>(frame.native_width() * frame_height);
  if (out.size() < needed) throw std::invalid_argument("render_rgb: picture buffer too small");
  if (frame.mode == 0 && !text_width_valid(frame)) throw std::invalid_argument("render_rgb: text width out of range");
}

}  // namespace

// The mask makes any int a valid index: 17 gives the same colour as 1.
std::uint32_t cga_rgb(int colour) { return cga_colours[static_cast<std::size_t>(colour & 0x0F)]; }

void render_rgb(const Frame& frame, bool blink_on, std::span<std::uint32_t> out) {
  render_rgb_rows(frame, blink_on, {0, frame_height}, out);
}

void render_rgb_rows(const Frame& frame, bool blink_on, RowRange rows, std::span<std::uint32_t> out) {
  check(frame, out);
  // Equal limits pass and draw nothing, so an empty range from changed_rows can be handed straight
  // on.
  if (rows.first < 0 || rows.end > frame_height || rows.first > rows.end) {
    throw std::invalid_argument("render_rgb_rows: rows out of range");
  }
  if (frame.mode == 0) {
    render_text(frame, blink_on, rows.first, rows.end, out);
  } else {
    render_pixels(frame, rows.first, rows.end, out);
  }
}

RowRange changed_rows(const Frame& was, bool was_blink, const Frame& now, bool now_blink) {
  return changed_rows_by(was, was_blink, now, now_blink, changed_pixel_rows);
}

RowRange marked_rows(const Frame& was, bool was_blink, const Frame& now, bool now_blink) {
  return changed_rows_by(was, was_blink, now, now_blink, marked_pixel_rows);
}

}  // namespace platform
