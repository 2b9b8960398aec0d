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

constexpr int scroll_bottom = 24;
constexpr std::uint8_t white_on_black = 7;
constexpr int tab_stop = 8;

// What the adapter is programmed to: a change of any of these clears the screen.
struct HardwareMode {
  int mode = 0;
  int width = 80;
  bool colour = true;
  friend bool operator==(const HardwareMode&, const HardwareMode&) = default;
};

constexpr HardwareMode start_mode{0, 80, true};

struct ScreenState {
  int colour_switch = 0;  // as last given to set_screen_mode
  std::uint8_t text_attribute = white_on_black;
  std::uint8_t fill_attribute = white_on_black;
  text::Cell cursor;
  bool key_line = false;
  std::uint64_t scrolls = 0;
  bool mark_drawn = false;  // the line editor's graphics cursor is on the screen
  text::Cell mark_cell;
  bool mark_insert = false;
};

ScreenState state;

platform::Frame& memory() { return machine::adapter(); }
int width() { return memory().text_width; }

HardwareMode hardware() {
  const auto& f = memory();
  return {f.mode, f.text_width, f.colour};
}

void program_adapter(HardwareMode m) {
  auto& f = memory();
  f.mode = m.mode;
  f.text_width = m.width;
  f.colour = m.colour;
  f.cursor = {};
  for (std::size_t i = 0; i < f.text.size(); i += 2) {
    f.text[i] = ' ';
    f.text[i + 1] = white_on_black;
  }
  f.pixels.fill(0);
  state.mark_drawn = false;
  state.text_attribute = white_on_black;
  state.fill_attribute = m.mode == 0 ? white_on_black : std::uint8_t{0};
  text::blank_all(state.fill_attribute);
  state.cursor = {};
  if (m.mode != 0) machine::default_palette();
  // The function-key legend is never drawn, so a shown key line has nothing to redraw.
}

void new_line() {
  state.cursor.column = 1;
  if (state.cursor.row < scroll_bottom) {
    ++state.cursor.row;
    return;
  }
  text::scroll_up(state.fill_attribute);
  ++state.scrolls;
  state.cursor.row = scroll_bottom;
}

// An item that does not fit in the cells left on the line starts on the next one, unless it
// could not fit on any line anyway (the cursor already stands at the start).
void fit(std::size_t length) {
  const auto room = static_cast<std::size_t>(width() - state.cursor.column + 1);
  if (length > room && state.cursor.column != 1) new_line();
}

void print_chars(std::string_view chars) {
  for (const char ch : chars) {
    const auto c = static_cast<std::uint8_t>(ch);
    if (c == '\t') {
      do {
        text::put_char(' ');
      } while ((state.cursor.column - 1) % tab_stop != 0);
    } else {
      text::put_char(c);
    }
  }
}

}  // namespace

namespace machine {

void reset_screen() {
  auto& f = adapter();
  const auto version = f.version;
  f = platform::Frame{};
  f.version = version;
  state = ScreenState{};
  program_adapter(start_mode);
}

}  // namespace machine

void set_screen_mode(int mode, std::optional<int> colour_switch) {
  if (mode < 0 || mode > 2) illegal_function_call("set_screen_mode");
  if (colour_switch) state.colour_switch = *colour_switch != 0 ? 1 : 0;
  HardwareMode wanted;
  switch (mode) {
    case 0: wanted = {0, width(), state.colour_switch == 1}; break;
    case 1: wanted = {1, 40, state.colour_switch == 0}; break;
    default: wanted = {2, 80, true}; break;
  }
  if (wanted != hardware()) program_adapter(wanted);
}

void set_text_width(int new_width) {
  if (new_width != 40 && new_width != 80) illegal_function_call("set_text_width");
  if (new_width == width()) return;
  const auto& f = memory();
  program_adapter({0, new_width, f.mode == 0 ? f.colour : true});
}

void set_colors(int first, int second) {
  if (memory().mode != 0) {
    machine::set_graphics_colours(first, second);
    return;
  }
  if (first < 0 || first > 31 || second < 0 || second > 15) illegal_function_call("set_colors");
  const int attribute = (first & 15) + 16 * (second & 7) + (first >= 16 ? 128 : 0);
  state.text_attribute = static_cast<std::uint8_t>(attribute);
  state.fill_attribute = state.text_attribute;
}

void clear_screen() {
  text::blank_all(state.fill_attribute);
  state.mark_drawn = false;
  state.cursor = {};
}

void locate(int row, std::optional<int> column) {
  const int last_row = state.key_line ? scroll_bottom : platform::text_rows;
  const int new_column = column.value_or(state.cursor.column);
  if (row < 1 || row > last_row || new_column < 1 || new_column > width()) {
    illegal_function_call("locate");
  }
  state.cursor = {row, new_column};
}

void print_text(std::string_view text, bool ends_line) {
  fit(text.size());
  print_chars(text);
  if (ends_line) new_line();
}

void print_number(double value, bool ends_line) {
  const std::string item = number_to_text(value) + ' ';
  fit(item.size());
  print_chars(item);
  if (ends_line) new_line();
}

void tab_to(int column) {
  const int target = (std::max(column, 1) - 1) % width() + 1;
  if (state.cursor.column > target) new_line();
  while (state.cursor.column < target) text::put_char(' ');
}

void print_spaces(int count) {
  const int spaces = std::max(count, 0) % width();
  for (int i = 0; i < spaces; ++i) text::put_char(' ');
}

void hide_key_line() {
  if (state.key_line) text::blank_row(platform::text_rows, state.fill_attribute);
  state.key_line = false;
}

void end_line() { new_line(); }

int screen_mode() { return memory().mode; }
int text_width() { return width(); }
int cursor_row() { return state.cursor.row; }
int cursor_column() { return state.cursor.column; }
const platform::Frame& frame() { return memory(); }

namespace text {

void put_char(std::uint8_t c) {
  switch (c) {
    case '\r':
    case '\n': new_line(); return;
    case '\f': clear_screen(); return;
    case '\a': beep(); return;
    case 28: state.cursor.column = std::min(state.cursor.column + 1, width()); return;
    case 29: state.cursor.column = std::max(state.cursor.column - 1, 1); return;
    default: put_glyph(c);
  }
}

void put_glyph(std::uint8_t c) {
  draw_glyph(state.cursor, c, state.text_attribute);
  if (++state.cursor.column > width()) new_line();
}

void draw_at(Cell cell, std::uint8_t c) { draw_glyph(cell, c, state.text_attribute); }

Cell cursor() { return state.cursor; }
void move_cursor(Cell cell) { state.cursor = cell; }
std::uint64_t scroll_count() { return state.scrolls; }

void show_cursor(bool insert) {
  auto& f = memory();
  if (f.mode == 0) {
    f.cursor = {true, state.cursor.row, state.cursor.column, insert};
    machine::picture_changed(f);
    return;
  }
  toggle_block_mark(state.cursor, insert);
  state.mark_drawn = true;
  state.mark_cell = state.cursor;
  state.mark_insert = insert;
}

void hide_cursor() {
  auto& f = memory();
  if (f.cursor.shown) {
    f.cursor.shown = false;
    machine::picture_changed(f);
  }
  if (state.mark_drawn) {
    toggle_block_mark(state.mark_cell, state.mark_insert);
    state.mark_drawn = false;
  }
}

void restore_start_mode() {
  if (hardware() != start_mode) program_adapter(start_mode);
}

void show_cursor_at_end() {
  auto& f = memory();
  f.cursor = {true, state.cursor.row, state.cursor.column, false};
  machine::picture_changed(f);
}

}  // namespace text
}  // namespace services
