// The replay tool's key script reader on arbitrary bytes: a script is read, or refused with an
// error naming one of its lines; the events it gives are in time order, and the lines it says
// lose keys are lines of the script.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "tools/replay/replay_core_script.h"

namespace {

std::size_t line_count(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

// "script line N: ..." with N a line of the script.
bool names_a_line(const std::string& message, std::size_t lines) {
  constexpr std::string_view prefix = "script line ";
  if (message.rfind(prefix, 0) != 0) return false;
  std::size_t n = 0;
  std::size_t i = prefix.size();
  while (i < message.size() && message[i] >= '0' && message[i] <= '9')
    n = n * 10 + static_cast<std::size_t>(message[i++] - '0');
  return i > prefix.size() && i < message.size() && message[i] == ':' && n >= 1 && n <= lines;
}

void check(const tools::Script& script, std::size_t lines) {
  platform::Counts before = 0;
  std::set<std::string> snaps;
  for (const auto& e : script.events) {
    if (e.at < before || e.at > script.end) __builtin_trap();
    before = e.at;
    if (e.key.has_value() == !e.snap.empty()) __builtin_trap();  // a key or a snapshot, never both
    if (!e.key && (e.snap == "end" || !snaps.insert(e.snap).second)) __builtin_trap();
  }
  const auto& lost = script.lost_key_lines;
  if (!std::is_sorted(lost.begin(), lost.end()) || std::adjacent_find(lost.begin(), lost.end()) != lost.end()) {
    __builtin_trap();
  }
  if (!lost.empty() && (lost.front() == 0 || lost.back() > lines)) __builtin_trap();
  if (tools::lost_keys_warning(script).empty() != lost.empty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t lines = line_count(text);
  try {
    check(tools::parse_script(text), lines);
  } catch (const tools::ScriptError& e) {
    if (!names_a_line(e.what(), lines)) __builtin_trap();
  }
  // The clock option is read by the same tool: a time of day or an error, nothing else.
  try {
    const auto t = tools::parse_clock(text.substr(0, std::min(text.find('\n'), text.size())));
    if (t.hours < 0 || t.hours > 23 || t.minutes < 0 || t.minutes > 59 || t.seconds < 0 || t.seconds > 59 ||
        t.hundredths < 0 || t.hundredths > 99) {
      __builtin_trap();
    }
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
