#pragma once
// The text screen of the colour graphics adapter: modes and widths, the cursor and printing.
#include <optional>
#include <string_view>

#include "platform/frame.h"

namespace services {

void set_screen_mode(int mode, std::optional<int> colour_switch = std::nullopt);
void set_text_width(int width);
// Text mode: foreground 0-31 and background 0-15. Mode 1: background colour and palette.
void set_colors(int first, int second);
void clear_screen();
void locate(int row, std::optional<int> column = std::nullopt);
void print_text(std::string_view text, bool ends_line = false);
void print_number(double value, bool ends_line = false);
void tab_to(int column);
void print_spaces(int count);
void hide_key_line();
// Ends the line as a print item with the ends-line flag and nothing else would.
void end_line();

int screen_mode();
int text_width();
int cursor_row();
int cursor_column();
// The adapter's memory, for tests and for the back end's picture.
const platform::Frame& frame();

}  // namespace services
