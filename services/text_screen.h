#pragma once
// Inside the service layer only: the adapter's character cells and the character step that every
// print operation ends in, shared by the screen, the line editor and the program's end.
#include <cstdint>

namespace services::text {

struct Cell {
  int row = 1;
  int column = 1;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The adapter's memory, cell by cell (text_cells.cpp). In the graphics modes a cell is 8x8
// pixels and a fill value is a colour.
void draw_glyph(Cell cell, std::uint8_t c, std::uint8_t attribute);
void blank_row(int row, std::uint8_t fill);
void blank_all(std::uint8_t fill);
// Moves rows 1-24 up by one and blanks row 24; row 25 stays.
void scroll_up(std::uint8_t fill);
// The line editor's graphics cursor: exclusive-or over the cell, drawn twice to remove it.
void toggle_block_mark(Cell cell, bool lower_half);

// The character step (screen.cpp): line ends, clear, bell and cursor moves for their control
// codes, a glyph for every other byte.
void put_char(std::uint8_t c);
// Steps 3-4 only: the byte is drawn as a glyph whatever it is, then the cursor advances.
void put_glyph(std::uint8_t c);
// Draws a glyph in the text attribute without moving the cursor.
void draw_at(Cell cell, std::uint8_t c);
Cell cursor();
void move_cursor(Cell cell);
// How many times rows 1-24 have scrolled, so that a caller can follow cells it owns.
std::uint64_t scroll_count();

// The cursor shown while a line is edited: the hardware cursor in text mode, a mark otherwise.
void show_cursor(bool insert);
void hide_cursor();

// The normal end of a program: back to the text mode found at the start, cursor shown.
void restore_start_mode();
void show_cursor_at_end();

}  // namespace services::text
