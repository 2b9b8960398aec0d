#pragma once
// Inside the service layer only: the character step that every print operation ends in and the
// cursor, shared by the screen, the line editor and the program's end.
#include <cstdint>
#include "services/machine.h"

#include "services/internal/text_cells.h"

namespace services::text {

// The character step: line ends, clear, bell and cursor moves for their control
// codes, a glyph for every other byte.
void put_char(Machine& m, std::uint8_t c);
// The glyph part of the character step: the byte is drawn whatever it is, then the cursor
// advances.
void put_glyph(Machine& m, std::uint8_t c);
// Draws a glyph in the text attribute without moving the cursor.
void draw_at(Machine& m, Cell cell, std::uint8_t c);
Cell cursor(Machine& m);
void move_cursor(Machine& m, Cell cell);
// How many times rows 1-24 have scrolled, so that a caller can follow cells it owns.
std::uint64_t scroll_count(Machine& m);

// The cursor shown while a line is edited: the hardware cursor in text mode, a mark otherwise.
void show_cursor(Machine& m, bool insert);
void hide_cursor(Machine& m);

// The normal end of a program: back to the text mode found at the start, cursor shown.
void restore_start_mode(Machine& m);
void show_cursor_at_end(Machine& m);

}  // namespace services::text
