#pragma once
// Line input: a prompt and a line edited at the cursor.
#include <string>
#include <string_view>

#include "services/machine.h"

namespace services {

// The longest line the editor takes.
inline constexpr int line_limit = 255;

// Prints the prompt, edits a line at the cursor until Enter and returns the whole line.
std::string input_line(Machine& m, std::string_view prompt);

}  // namespace services
