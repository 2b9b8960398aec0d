#pragma once
// The keyboard: polling, waiting for keys, the type-ahead buffer and line input.
#include <string>
#include <string_view>

namespace services {

inline constexpr int type_ahead_size = 15;
inline constexpr int line_limit = 255;

// "" when no key is waiting; one character; or character 0 and the scan code of an extended key.
std::string poll_key();
// Waits for `count` keys without echo: a character each, 0 for an extended key, 3 for a break.
std::string wait_keys(int count);
void flush_keyboard();
// Prints the prompt, edits a line at the cursor until Enter and returns the whole line.
std::string input_line(std::string_view prompt);

}  // namespace services
