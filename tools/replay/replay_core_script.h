#pragma once
// The key script: what a replay types and waits for, read from its text.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace tools {

struct Script {
  std::vector<platform::HeadlessPlatform::ScriptEvent> events;
  platform::Counts end = 0;  // the sum of the script's waits
  // Lines with keys typed at a moment when the type-ahead buffer is already filled by keys of
  // that same moment, in order.
  std::vector<std::size_t> lost_key_lines;
};

// A script line that cannot be read.
class ScriptError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Scripts are a few kilobytes; anything near this is not one.
inline constexpr std::size_t longest_script_bytes = std::size_t{1} << 20;

// Reads a key script. Throws ScriptError naming the line it cannot read.
Script parse_script(std::string_view text);
// One line about the keys the type-ahead buffer cannot take, or "" when there are none.
std::string lost_keys_warning(const Script& script);
// "HH:MM:SS.hh" (the hundredths may be left out). Throws std::invalid_argument.
platform::TimeOfDay parse_clock(std::string_view text);

}  // namespace tools
