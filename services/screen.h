#pragma once
// The text screen of the colour graphics adapter: modes and widths, the cursor and printing.
#include <optional>
#include <string_view>

#include "platform/frame.h"
#include "services/machine.h"

namespace services {

void set_screen_mode(Machine& m, int mode, std::optional<int> colour_switch = std::nullopt);
void set_text_width(Machine& m, int width);
// Text mode: foreground 0-31 and background 0-15. Mode 1: background colour and palette.
void set_colors(Machine& m, int first, int second);
void clear_screen(Machine& m);
void locate(Machine& m, int row, std::optional<int> column = std::nullopt);
void print_text(Machine& m, std::string_view text, bool ends_line = false);
void print_number(Machine& m, double value, bool ends_line = false);
void tab_to(Machine& m, int column);
void print_spaces(Machine& m, int count);
// Ends the line as a print item with the ends-line flag and nothing else would.
void end_line(Machine& m);

int screen_mode(Machine& m);
int text_width(Machine& m);
int cursor_row(Machine& m);
int cursor_column(Machine& m);
// The adapter's memory, for tests and for the back end's picture.
const platform::Frame& frame(Machine& m);

}  // namespace services
