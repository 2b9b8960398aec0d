/*
 * Drives the emulated adapter's screen: programming the mode and width, printing at the cursor and
 * showing the cursor for editing. Printed text goes through fit, then print_chars, then
 * text::put_char, which carries out control codes and passes other characters to put_glyph, and
 * new_line wraps or scrolls. The picture lives in the adapter's frame, while the cursor,
 * attributes and cursor mark live in m.screen, so both must change together. Changing the hardware
 * mode goes through program_adapter, which blanks the picture and sends the cursor home.
 */
#include "services/screen.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "services/error.h"
#include "services/internal/machine.h"
#include "services/internal/screen.h"
#include "services/internal/text_cells.h"
#include "services/numbers.h"
#include "services/sound.h"

namespace services {
namespace {

// Line ends scroll once the cursor is on this row. Row 25 is reached only by placing the cursor
// there, and a line end on it also scrolls and puts the cursor back on row 24.
constexpr int scroll_bottom = 24;
constexpr int tab_stop = 8;

// What the adapter is programmed to: a change of any of these clears the screen.
struct HardwareMode {
  int mode = 0;
  int width = 80;
  bool colour = true;
  friend bool operator==(const HardwareMode&, const HardwareMode&) = default;
};

constexpr HardwareMode start_mode{0, 80, true};

platform::Frame& memory(Machine& m) { return machine::adapter(m); }
int width(Machine& m) { return memory(m).text_width; }

HardwareMode hardware(Machine& m) {
  const auto& f = memory(m);
  return {f.mode, f.text_width, f.colour};
}

void program_adapter(Machine& m, HardwareMode wanted) {
  auto& f = memory(m);
  f.mode = wanted.mode;
  f.text_width = wanted.width;
  f.colour = wanted.colour;
  f.cursor = {};
  for (std::size_t i = 0; i < f.text.size(); i += 2) {
    f.text[i] = ' ';
    f.text[i + 1] = white_on_black;
  }
  f.pixels.fill(0);
  machine::pixel_rows_changed(f, 0, platform::frame_height);
  // The mark went with the pixels. Were it still recorded, the next hide_cursor would toggle a
  // block onto the blank picture.
  m.screen.mark_drawn = false;
  m.screen.text_attribute = white_on_black;
  m.screen.fill_attribute = wanted.mode == 0 ? white_on_black : std::uint8_t{0};
  text::blank_all(m, m.screen.fill_attribute);
  m.screen.cursor = {};
  if (wanted.mode != 0) machine::default_palette(m);
  // The function-key legend is never drawn, so a shown key line has nothing to redraw.
}

void new_line(Machine& m) {
  m.screen.cursor.column = 1;
  if (m.screen.cursor.row < scroll_bottom) {
    ++m.screen.cursor.row;
    return;
  }
  text::scroll_up(m, m.screen.fill_attribute);
  ++m.screen.scrolls;
  m.screen.cursor.row = scroll_bottom;
}

// An item that does not fit in the cells left on the line starts on the next one, unless it
// could not fit on any line anyway (the cursor already stands at the start).
void fit(Machine& m, std::size_t length) {
  // The cursor's own cell counts: at column 78 of 80 there is room for 3, so an item of 4 moves to
  // the next line. The length is in characters, a tab counting as one.
  const auto room = static_cast<std::size_t>(width(m) - m.screen.cursor.column + 1);
  if (length > room && m.screen.cursor.column != 1) new_line(m);
}

void print_chars(Machine& m, std::string_view chars) {
  for (const char ch : chars) {
    const auto c = static_cast<std::uint8_t>(ch);
    if (c == '\t') {
      // Puts at least one space, so a tab at column 9 goes on to 17. A wrap to column 1 also ends
      // the loop.
      do {
        text::put_char(m, ' ');
      } while ((m.screen.cursor.column - 1) % tab_stop != 0);
    } else {
      text::put_char(m, c);
    }
  }
}

}  // namespace

namespace machine {

void reset_screen(Machine& m) {
  auto& f = adapter(m);
  const auto version = f.version;
  f = platform::Frame{};
  f.version = version;
  m.screen = ScreenState{};
  program_adapter(m, start_mode);
}

}  // namespace machine

void set_screen_mode(Machine& m, int mode, std::optional<int> colour_switch) {
  if (mode < 0 || mode > 2) illegal_function_call("set_screen_mode");
  // Kept even when the mode does not change, and used again by later calls that omit it. Its sense
  // depends on the mode: 1 turns colour on in mode 0 but off in mode 1, and mode 2 ignores it.
  if (colour_switch) m.screen.colour_switch = *colour_switch != 0 ? 1 : 0;
  HardwareMode wanted;
  switch (mode) {
    case 0: wanted = {0, width(m), m.screen.colour_switch == 1}; break;
    case 1: wanted = {1, 40, m.screen.colour_switch == 0}; break;
    default: wanted = {2, 80, true}; break;
  }
  // Asking for the mode already set leaves picture, cursor and attributes alone.
  if (wanted != hardware(m)) program_adapter(m, wanted);
}

void set_text_width(Machine& m, int new_width) {
  if (new_width != 40 && new_width != 80) illegal_function_call("set_text_width");
  if (new_width == width(m)) return;
  const auto& f = memory(m);
  // A new width always lands in text mode, even from graphics: 80 asked for in mode 1 gives mode 0
  // with colour on. Asking for the current width has already returned, leaving a graphics mode in
  // place.
  program_adapter(m, {0, new_width, f.mode == 0 ? f.colour : true});
}

void set_colors(Machine& m, int first, int second) {
  if (memory(m).mode != 0) {
    machine::set_graphics_colours(m, first, second);
    return;
  }
  if (first < 0 || first > 31 || second < 0 || second > 15) illegal_function_call("set_colors");
  // Foreground 16-31 is 0-15 with the top bit set, and the background keeps only its low three
  // bits: 20 and 9 give 4 + 16 + 128 = 148.
  const int attribute = (first & 15) + 16 * (second & 7) + (first >= 16 ? 128 : 0);
  m.screen.text_attribute = static_cast<std::uint8_t>(attribute);
  m.screen.fill_attribute = m.screen.text_attribute;
}

void clear_screen(Machine& m) {
  text::blank_all(m, m.screen.fill_attribute);
  m.screen.mark_drawn = false;
  m.screen.cursor = {};
}

void locate(Machine& m, int row, std::optional<int> column) {
  // The function-key legend is never shown, so row 25 is the program's too.
  const int last_row = platform::text_rows;
  const int new_column = column.value_or(m.screen.cursor.column);
  if (row < 1 || row > last_row || new_column < 1 || new_column > width(m)) {
    illegal_function_call("locate");
  }
  m.screen.cursor = {row, new_column};
}

void print_text(Machine& m, std::string_view text, bool ends_line) {
  fit(m, text.size());
  print_chars(m, text);
  if (ends_line) new_line(m);
}

void print_number(Machine& m, double value, bool ends_line) {
  // The trailing space counts towards the fit: 5 becomes " 5 " and needs three cells.
  const std::string item = number_to_text(value) + ' ';
  fit(m, item.size());
  print_chars(m, item);
  if (ends_line) new_line(m);
}

void tab_to(Machine& m, int column) {
  // Columns past the width wrap round, so 85 on an 80-column line means 5, and anything below 1
  // means 1. A target left of the cursor is reached on the next line.
  const int target = (std::max(column, 1) - 1) % width(m) + 1;
  if (m.screen.cursor.column > target) new_line(m);
  while (m.screen.cursor.column < target) text::put_char(m, ' ');
}

void print_spaces(Machine& m, int count) {
  // Whole lines drop out: at width 80, a count of 85 prints 5 spaces and 80 prints none.
  const int spaces = std::max(count, 0) % width(m);
  for (int i = 0; i < spaces; ++i) text::put_char(m, ' ');
}

void end_line(Machine& m) { new_line(m); }

int screen_mode(Machine& m) { return memory(m).mode; }
int text_width(Machine& m) { return width(m); }
int cursor_row(Machine& m) { return m.screen.cursor.row; }
int cursor_column(Machine& m) { return m.screen.cursor.column; }
const platform::Frame& frame(Machine& m) { return memory(m); }

namespace text {

// Carriage return and line feed each end the line, so the pair moves down twice. Codes 28 and 29
// move the cursor without drawing and stop at the line's edges instead of wrapping.
void put_char(Machine& m, std::uint8_t c) {
  switch (c) {
    case '\r':
    case '\n': new_line(m); return;
    case '\f': clear_screen(m); return;
    case '\a': beep(m); return;
    case 28: m.screen.cursor.column = std::min(m.screen.cursor.column + 1, width(m)); return;
    case 29: m.screen.cursor.column = std::max(m.screen.cursor.column - 1, 1); return;
    default: put_glyph(m, c);
  }
}

void put_glyph(Machine& m, std::uint8_t c) {
  draw_glyph(m, m.screen.cursor, c, m.screen.text_attribute);
  // Wraps as soon as the last column is filled, so filling the end of row 24 scrolls at once,
  // before another character arrives.
  if (++m.screen.cursor.column > width(m)) new_line(m);
}

void draw_at(Machine& m, Cell cell, std::uint8_t c) { draw_glyph(m, cell, c, m.screen.text_attribute); }

Cell cursor(Machine& m) { return m.screen.cursor; }
void move_cursor(Machine& m, Cell cell) { m.screen.cursor = cell; }
std::uint64_t scroll_count(Machine& m) { return m.screen.scrolls; }

// In text mode the cursor is a field of the frame. In graphics it is a mark toggled into the
// picture, so each show needs a hide before the next one, or the earlier mark's cell is forgotten.
void show_cursor(Machine& m, bool insert) {
  auto& f = memory(m);
  if (f.mode == 0) {
    f.cursor = {true, m.screen.cursor.row, m.screen.cursor.column, insert};
    machine::picture_changed(f);
    return;
  }
  toggle_block_mark(m, m.screen.cursor, insert);
  m.screen.mark_drawn = true;
  m.screen.mark_cell = m.screen.cursor;
  m.screen.mark_insert = insert;
}

void hide_cursor(Machine& m) {
  auto& f = memory(m);
  if (f.cursor.shown) {
    f.cursor.shown = false;
    machine::picture_changed(f);
  }
  if (m.screen.mark_drawn) {
    // Uses the remembered cell and shape, since the cursor may have moved after the mark was
    // drawn.
    toggle_block_mark(m, m.screen.mark_cell, m.screen.mark_insert);
    m.screen.mark_drawn = false;
  }
}

// A program that ends in the start mode keeps its last picture; any other mode, width or colour
// setting is reprogrammed, which clears it.
void restore_start_mode(Machine& m) {
  if (hardware(m) != start_mode) program_adapter(m, start_mode);
}

void show_cursor_at_end(Machine& m) {
  auto& f = memory(m);
  f.cursor = {true, m.screen.cursor.row, m.screen.cursor.column, false};
  machine::picture_changed(f);
}

}  // namespace text
}  // namespace services
