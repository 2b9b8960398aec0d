/*
 * Turns host key presses and typed text into PC key events. A press is tried as a break, a control
 * letter, a table key and a control character, in that order; whatever is left gives no key, and
 * without Ctrl its text is expected through keys_from_text instead.
 */
#include "platform/key_map.h"

#include <array>

#include "platform/cp437.h"

namespace platform {

namespace {

struct ExtendedKey {
  NamedKey key;
  std::uint8_t plain;
  std::uint8_t with_ctrl;  // the scan code with Ctrl held (the plain one where the PC has none)
};

constexpr std::array<ExtendedKey, 20> extended_keys{{
    {NamedKey::up, scan::up, scan::up},
    {NamedKey::down, scan::down, scan::down},
    {NamedKey::left, scan::left, scan::ctrl_left},
    {NamedKey::right, scan::right, scan::ctrl_right},
    {NamedKey::home, scan::home, scan::ctrl_home},
    {NamedKey::end, scan::end, scan::ctrl_end},
    {NamedKey::page_up, scan::page_up, scan::page_up},
    {NamedKey::page_down, scan::page_down, scan::page_down},
    {NamedKey::insert, scan::ins, scan::ins},
    {NamedKey::del, scan::del, scan::del},
    {NamedKey::f1, scan::f1, scan::f1},
    {NamedKey::f2, scan::f1 + 1, scan::f1 + 1},
    {NamedKey::f3, scan::f1 + 2, scan::f1 + 2},
    {NamedKey::f4, scan::f1 + 3, scan::f1 + 3},
    {NamedKey::f5, scan::f1 + 4, scan::f1 + 4},
    {NamedKey::f6, scan::f1 + 5, scan::f1 + 5},
    {NamedKey::f7, scan::f1 + 6, scan::f1 + 6},
    {NamedKey::f8, scan::f1 + 7, scan::f1 + 7},
    {NamedKey::f9, scan::f1 + 8, scan::f1 + 8},
    {NamedKey::f10, scan::f1 + 9, scan::f1 + 9},
}};

constexpr std::uint8_t enter = 13;
constexpr std::uint8_t ctrl_enter = 10;
constexpr std::uint8_t backspace = 8;
constexpr std::uint8_t tab = 9;
constexpr std::uint8_t escape = 27;
constexpr std::uint8_t first_printable = 32;
constexpr std::uint8_t delete_glyph = 127;

}  // namespace

KeyDownResult key_from_press(const HostKeyPress& press) {
  const bool ctrl = press.ctrl;
  // A cancel key breaks with or without Ctrl, but pause needs it: alone, it matches nothing
  // further down and gives no key.
  if (press.key == NamedKey::cancel || (press.key == NamedKey::pause && ctrl)) {
    return {KeyEvent::break_key(), true};
  }
  if (press.key == NamedKey::letter && ctrl && press.letter >= 'a' && press.letter <= 'z') {
    if (press.letter == 'c') return {KeyEvent::break_key(), true};
    // Letters count from 1, so Ctrl+A gives 1 and Ctrl+M gives 13, the same code as Enter. Ctrl+C
    // would give 3 and is taken out above as a break.
    return {KeyEvent::character(static_cast<std::uint8_t>(press.letter - 'a' + 1)), true};
  }
  for (const auto& key : extended_keys) {
    // Left gives 75 alone and 115 with Ctrl, while up gives 72 either way.
    if (key.key == press.key) return {KeyEvent::extended(ctrl ? key.with_ctrl : key.plain), true};
  }
  switch (press.key) {
    case NamedKey::enter: return {KeyEvent::character(ctrl ? ctrl_enter : enter), true};
    case NamedKey::backspace: return {KeyEvent::character(backspace), true};
    case NamedKey::tab: return {KeyEvent::character(tab), true};
    case NamedKey::escape: return {KeyEvent::character(escape), true};
    // Letters without Ctrl end up here and return with swallow_text false, so that their text
    // event still delivers the character.
    default: break;
  }
  // Anything else typed with Ctrl has no character on the PC.
  return {std::nullopt, ctrl};
}

std::vector<KeyEvent> keys_from_text(std::string_view utf8) {
  std::vector<KeyEvent> keys;
  for (const char32_t u : utf32_from_utf8(utf8)) {
    const auto c = cp437_of(u);
    // Codes from 128 up pass, so accented letters in the code page arrive as ordinary characters.
    if (c && *c >= first_printable && *c != delete_glyph) keys.push_back(KeyEvent::character(*c));
  }
  return keys;
}

}  // namespace platform
