#include "platform/web/web_keys.h"

#include <array>
#include <utility>

#include "platform/key_map.h"

namespace platform {

namespace {

// The browser resolves Num Lock and the keypad's second labels itself: its names are final.
constexpr std::array<std::pair<std::string_view, NamedKey>, 28> named_keys{{
    {"ArrowUp", NamedKey::up},     {"ArrowDown", NamedKey::down},
    {"ArrowLeft", NamedKey::left}, {"ArrowRight", NamedKey::right},
    {"Home", NamedKey::home},      {"End", NamedKey::end},
    {"PageUp", NamedKey::page_up}, {"PageDown", NamedKey::page_down},
    {"Insert", NamedKey::insert},  {"Delete", NamedKey::del},
    {"F1", NamedKey::f1},          {"F2", NamedKey::f2},
    {"F3", NamedKey::f3},          {"F4", NamedKey::f4},
    {"F5", NamedKey::f5},          {"F6", NamedKey::f6},
    {"F7", NamedKey::f7},          {"F8", NamedKey::f8},
    {"F9", NamedKey::f9},          {"F10", NamedKey::f10},
    {"Enter", NamedKey::enter},    {"Backspace", NamedKey::backspace},
    {"Tab", NamedKey::tab},        {"Escape", NamedKey::escape},
    {"Esc", NamedKey::escape},     {"Cancel", NamedKey::cancel},
    {"Pause", NamedKey::pause},    {"Break", NamedKey::cancel},
}};

bool is_function_key(NamedKey key) { return key >= NamedKey::f1 && key <= NamedKey::f10; }

// Whether `key` is one character as typed (a name such as "Shift" or "Dead" is longer).
bool is_one_character(std::string_view key) {
  if (key.empty()) return false;
  const auto lead = static_cast<unsigned char>(key.front());
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return key.size() == length;
}

// The digit a key gives by its place, 0 for none. The top row's unshifted keys type digits on
// QWERTY but other characters on AZERTY ("&", "é"), where the digits need Shift: the games'
// strokes and throttle would need Shift there. With Shift the row types the layout's symbols
// ("!" on QWERTY). The keypad's digits come as digits once Num Lock is on; off, its keys are
// the arrows and Home or End, as their names say.
char digit_by_place(const BrowserKeyPress& press) {
  constexpr std::string_view row = "Digit", keypad = "Numpad";
  const auto digit_after = [&](std::string_view prefix) -> char {
    if (press.code.size() != prefix.size() + 1 || !press.code.starts_with(prefix)) return 0;
    const char c = press.code.back();
    return c >= '0' && c <= '9' ? c : 0;
  };
  if (press.ctrl || press.alt || press.meta) return 0;
  if (!press.shift) {
    if (const char c = digit_after(row)) return c;
  }
  if (is_one_character(press.key)) return digit_after(keypad);
  return 0;
}

}  // namespace

BrowserKeyResult keys_from_browser(const BrowserKeyPress& press) {
  // The desktop's own shortcuts stay with it.
  if (press.meta) return {};
  if (const char digit = digit_by_place(press)) return {{KeyEvent::character(static_cast<std::uint8_t>(digit))}, true};
  HostKeyPress host;
  // AltGr arrives as Ctrl+Alt on some hosts: that is typing, not a control key.
  host.ctrl = press.ctrl && !press.alt;
  for (const auto& [name, named] : named_keys) {
    if (name == press.key) host.key = named;
  }
  if (host.key == NamedKey::other && press.key.size() == 1) {
    const char c = press.key.front();
    if (c >= 'a' && c <= 'z') host.letter = c;
    if (c >= 'A' && c <= 'Z') host.letter = static_cast<char>(c - 'A' + 'a');
    if (host.letter != 0) host.key = NamedKey::letter;
  }

  BrowserKeyResult result;
  const KeyDownResult down = key_from_press(host);
  if (down.key) {
    result.keys.push_back(*down.key);
    // Function keys also reach the browser: F5 still reloads and F11 still goes full screen.
    result.taken = !is_function_key(host.key);
    return result;
  }
  if (down.swallow_text || !is_one_character(press.key)) return result;
  // Alt with a plain letter or digit is a menu shortcut; with AltGr or the Mac's Option key
  // it types the layout's other characters, which are not plain ASCII or come with Ctrl.
  const bool ascii = static_cast<unsigned char>(press.key.front()) < 0x80;
  if (press.alt && !press.ctrl && ascii) return result;
  result.keys = keys_from_text(press.key);
  result.taken = true;
  return result;
}

}  // namespace platform
