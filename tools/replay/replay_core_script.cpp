// The replay tool's key script: what is typed, and when.
#include "tools/replay/replay_core_script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <limits>
#include <set>
#include <span>
#include <stdexcept>
#include <utility>

#include "platform/cp437.h"
#include "services/keyboard.h"

namespace tools {
namespace {

using platform::KeyEvent;

// The names are kept in lower case because key_named lowers the script's word and then compares
// exactly; an entry with a capital letter would never match.
struct NamedKey {
  std::string_view name;
  KeyEvent key;
};

constexpr auto named_keys = std::to_array<NamedKey>({
    {"enter", KeyEvent::character(13)},
    {"esc", KeyEvent::character(27)},
    {"tab", KeyEvent::character(9)},
    {"backspace", KeyEvent::character(8)},
    {"space", KeyEvent::character(32)},
    {"ins", KeyEvent::extended(platform::scan::ins)},
    {"del", KeyEvent::extended(platform::scan::del)},
    {"home", KeyEvent::extended(platform::scan::home)},
    {"end", KeyEvent::extended(platform::scan::end)},
    {"up", KeyEvent::extended(platform::scan::up)},
    {"down", KeyEvent::extended(platform::scan::down)},
    {"left", KeyEvent::extended(platform::scan::left)},
    {"right", KeyEvent::extended(platform::scan::right)},
    {"pgup", KeyEvent::extended(platform::scan::page_up)},
    {"pgdn", KeyEvent::extended(platform::scan::page_down)},
    {"ctrl-left", KeyEvent::extended(platform::scan::ctrl_left)},
    {"ctrl-right", KeyEvent::extended(platform::scan::ctrl_right)},
    {"ctrl-end", KeyEvent::extended(platform::scan::ctrl_end)},
    {"ctrl-home", KeyEvent::extended(platform::scan::ctrl_home)},
    {"ctrl-c", KeyEvent::break_key()},
    {"break", KeyEvent::break_key()},
});
// key_named adds the number less one to the scan code of f1, so f10 becomes f1 + 9. The range
// holds only while those codes run consecutively.
constexpr int function_keys = 10;
constexpr std::int64_t longest_wait_ms = 1'000'000'000;  // about eleven days of game time

// A message as it may go to a terminal: the control bytes of a script line it quotes are shown
// as \xNN, so that a binary file fed as a script cannot drive the terminal.
std::string shown(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // Where char is signed, a byte from 0x80 up would be negative and pass the test for control
    // bytes. As an unsigned value it is copied unchanged, so quoted UTF-8 stays readable, while
    // 0x1B comes out as \x1b.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      constexpr const char* digits = "0123456789abcdef";
      out += "\\x";
      out += digits[byte >> 4];
      out += digits[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

// Bound to one line number and called like a function. The call never returns, so code after a
// failed check may rely on that check having passed.
class LineError {
 public:
  explicit LineError(std::size_t line) : line_(line) {}
  [[noreturn]] void operator()(const std::string& what) const {
    throw ScriptError("script line " + std::to_string(line_) + ": " + shown(what));
  }

 private:
  std::size_t line_;
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// The words are views into the caller's text, which must outlive them. After trim a non-empty rest
// starts with a non-blank, so n is at least 1 and each pass shortens the text.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  while (true) {
    s = trim(s);
    if (s.empty()) return out;
    const auto end = std::find_if(s.begin(), s.end(), is_blank);
    const auto n = static_cast<std::size_t>(end - s.begin());
    out.push_back(s.substr(0, n));
    s.remove_prefix(n);
  }
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::optional<KeyEvent> key_named(std::string_view name) {
  const std::string n = lower(name);
  for (const auto& k : named_keys) {
    if (k.name == n) return k.key;
  }
  if (n.size() >= 2 && n[0] == 'f') {
    int number = 0;
    const auto [end, error] = std::from_chars(n.data() + 1, n.data() + n.size(), number);
    // Requiring the digits to reach the end refuses "f1x", and the test on n[1] refuses "f01",
    // which from_chars would read as 1.
    if (error == std::errc{} && end == n.data() + n.size() && number >= 1 && number <= function_keys && n[1] != '0') {
      return KeyEvent::extended(static_cast<std::uint8_t>(platform::scan::f1 + number - 1));
    }
  }
  return std::nullopt;
}

// An empty name would pass, but words never yields an empty word, so none gets here.
bool valid_snap_name(std::string_view name) {
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-'; });
}

// Turns lines into timed events. Only wait moves the clock, so everything between two waits
// carries the same time. Lines must be fed in script order, and finish is called once, after the
// last, because it moves the script out.
class Parser {
 public:
  void line(std::size_t number, std::string_view text) {
    const LineError fail(number);
    line_ = number;
    // A script with CRLF line ends leaves the carriage return here; kept, it would become part of
    // the text that type enters.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    if (text.empty() || text.front() == '#') return;
    const auto command_end = std::find_if(text.begin(), text.end(), is_blank);
    const std::string_view command = text.substr(0, static_cast<std::size_t>(command_end - text.begin()));
    if (command == "type") {
      // Everything after the one space is typed, spaces and '#' included.
      if (text.size() <= command.size() + 1) fail("type needs the text to type");
      // Just one blank is dropped after the command, so two spaces before "a" type a space and
      // then "a".
      type(text.substr(command.size() + 1), fail);
      return;
    }
    std::string_view rest = text.substr(command.size());
    // A '#' cuts the line even inside a word: "key up#down" presses only up. Without one, find
    // gives npos and min keeps the whole rest.
    rest = rest.substr(0, std::min(rest.find('#'), rest.size()));
    const auto args = words(rest);
    if (command == "key") {
      if (args.empty()) fail("key needs a key name");
      for (const auto name : args) {
        const auto key = key_named(name);
        // Keys named earlier on the line are already in the script, but the exception leaves
        // parse_script, so no partial script is returned.
        if (!key) fail("unknown key name \"" + std::string(name) + "\"");
        add_key(*key);
      }
    } else if (command == "wait") {
      if (args.size() != 1) fail("wait needs one number of milliseconds");
      std::int64_t ms = 0;
      const auto a = args[0];
      const auto [end, error] = std::from_chars(a.data(), a.data() + a.size(), ms);
      // from_chars stops at the first character that is no digit, so the check on end is what
      // refuses "10ms" and "1.5".
      if (error != std::errc{} || end != a.data() + a.size() || ms < 0 || ms > longest_wait_ms) {
        fail("\"" + std::string(a) + "\" is not a number of milliseconds");
      }
      // Waits add up to at most the end of time, which no run reaches.
      elapsed_ms_ = ms > std::numeric_limits<std::int64_t>::max() - elapsed_ms_
                        ? std::numeric_limits<std::int64_t>::max()
                        : elapsed_ms_ + ms;
    } else if (command == "snap") {
      if (args.size() != 1) fail("snap needs one name");
      const std::string name(args[0]);
      if (!valid_snap_name(name)) fail("snap name \"" + name + "\" may hold only letters, digits, - and _");
      if (name == "end") fail("the name \"end\" is kept for the picture at the end");
      if (!snaps_.insert(name).second) fail("a second snap named \"" + name + "\"");
      // A snap event has a name and no key; add_key stores the reverse, a key and an empty name.
      script_.events.push_back({at(), std::nullopt, name});
    } else {
      fail("unknown command \"" + std::string(command) + "\"");
    }
  }

  Script finish() {
    // A wait on the last line still counts: it moves the end past the last event.
    script_.end = at();
    return std::move(script_);
  }

 private:
  void type(std::string_view text, const LineError& fail) {
    // Decoding comes first because one character may take several UTF-8 bytes but must become a
    // single key press.
    for (const char32_t u : platform::utf32_from_utf8(text)) {
      const auto byte = platform::cp437_of(u);
      if (!byte || *byte == 0) {
        fail("U+" + hex(u) + " in the text is not a character of code page 437");
      }
      add_key(KeyEvent::character(*byte));
    }
  }

  static std::string hex(char32_t u) {
    std::array<char, 12> digits{};
    const auto [end, error] =
        std::to_chars(digits.data(), digits.data() + digits.size(), static_cast<std::uint32_t>(u), 16);
    std::string s(digits.data(), end);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Pads to at least four digits: E9 becomes 00E9, while 1F600 stays as it is.
    return std::string(s.size() < 4 ? 4 - s.size() : 0, '0') + s;
  }

  void add_key(KeyEvent key) {
    const platform::Counts when = at();
    script_.events.push_back({when, key, ""});
    // Keys of one moment all arrive together; the type-ahead buffer takes the first ones it has
    // room for and the rest are lost. A break request never enters it.
    if (key.kind == KeyEvent::Kind::break_request) return;
    // Moments are compared by time, not by line, so keys on several lines with no wait between
    // them, or only "wait 0", share one count.
    if (when != moment_) {
      moment_ = when;
      keys_at_moment_ = 0;
    }
    ++keys_at_moment_;
    auto& lost = script_.lost_key_lines;
    // Lines arrive in rising order, so looking at the last entry is enough to list each line once.
    // The list stays sorted, which line_list needs to find its ranges.
    if (keys_at_moment_ > services::type_ahead_size && (lost.empty() || lost.back() != line_)) {
      lost.push_back(line_);
    }
  }
  // Converts the whole sum instead of adding converted waits, so rounding in the conversion cannot
  // pile up.
  platform::Counts at() const { return platform::counts_from_ms(elapsed_ms_); }

  Script script_;
  std::int64_t elapsed_ms_ = 0;
  std::set<std::string> snaps_;
  std::size_t line_ = 0;
  platform::Counts moment_ = 0;
  int keys_at_moment_ = 0;
};

// Reads a clock field of one or two digits no larger than `most`.
int clock_field(std::string_view& text, int most, char separator, std::string_view whole) {
  int value = 0;
  // At most two characters are offered, so "123:" reads 12 and then fails because '3' is not the
  // separator.
  const auto [end, error] = std::from_chars(text.data(), text.data() + std::min<std::size_t>(text.size(), 2), value);
  const auto used = static_cast<std::size_t>(end - text.data());
  if (error != std::errc{} || used == 0 || value < 0 || value > most ||
      (separator != '\0' && (used >= text.size() || text[used] != separator))) {
    throw std::invalid_argument("\"" + std::string(whole) + "\" is not a clock time HH:MM:SS.hh");
  }
  // With '\0' no separator is demanded or removed; whatever follows the digits is left for
  // parse_clock to refuse.
  text.remove_prefix(used + (separator != '\0' ? 1 : 0));
  return value;
}

// "3, 7-9": the numbers in order, runs of consecutive ones as ranges.
std::string line_list(std::span<const std::size_t> lines) {
  std::string out;
  // Each pass writes one run and jumps past it. For 3, 7, 8, 9 the first pass writes "3"; the
  // second starts at 7, moves j to 9, writes "7-9" and ends the loop.
  for (std::size_t i = 0; i < lines.size();) {
    std::size_t j = i;
    while (j + 1 < lines.size() && lines[j + 1] == lines[j] + 1) ++j;
    if (!out.empty()) out += ", ";
    out += std::to_string(lines[i]);
    if (j > i) out += "-" + std::to_string(lines[j]);
    i = j + 1;
  }
  return out;
}

}  // namespace

std::string lost_keys_warning(const Script& script) {
  const auto& lines = script.lost_key_lines;
  if (lines.empty()) return "";
  return std::string("warning: script line") + (lines.size() > 1 ? "s " : " ") + line_list(lines) +
         (lines.size() > 1 ? " type" : " types") + " more keys at one moment than the " +
         std::to_string(services::type_ahead_size) +
         " the type-ahead buffer holds; the game never sees the rest (put a wait between them)";
}

Script parse_script(std::string_view text) {
  Parser parser;
  std::size_t number = 1;
  while (!text.empty()) {
    // The last line may lack a newline; find then gives npos and min takes all that is left. The
    // same guard below keeps remove_prefix inside the text.
    const std::size_t end = std::min(text.find('\n'), text.size());
    parser.line(number++, text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return parser.finish();
}

platform::TimeOfDay parse_clock(std::string_view text) {
  std::string_view rest = text;
  platform::TimeOfDay t;
  t.hours = clock_field(rest, 23, ':', text);
  t.minutes = clock_field(rest, 59, ':', text);
  // Looked up before the seconds are read, since it decides whether they must be followed by a dot
  // or end the text.
  const bool has_hundredths = rest.find('.') != std::string_view::npos;
  t.seconds = clock_field(rest, 59, has_hundredths ? '.' : '\0', text);
  if (has_hundredths) {
    // A single digit means tenths: ".5" gives 50 hundredths and ".05" gives 5. The size has to be
    // taken before clock_field consumes the digits.
    const bool one_digit = rest.size() == 1;
    t.hundredths = clock_field(rest, 99, '\0', text) * (one_digit ? 10 : 1);
  }
  if (!rest.empty()) throw std::invalid_argument("\"" + std::string(text) + "\" is not a clock time HH:MM:SS.hh");
  return t;
}

}  // namespace tools
