/*
 * Turns host keyboard events into PC keys by two routes: key_from_press handles presses with a
 * meaning of their own, and keys_from_text handles printable characters. The two are joined by
 * swallow_text, which the caller must obey or one press could count as two keys. The full-screen
 * test stands apart and has to be asked first, because key_from_press would report Alt+Enter as a
 * plain Enter.
 */
#include "platform/sdl_keys.h"

#include <array>
#include <utility>

#include "platform/cp437.h"

namespace platform {

namespace {

struct ExtendedKey {
  SDL_Keycode sym;
  std::uint8_t plain;
  std::uint8_t with_ctrl;  // the scan code with Ctrl held (the plain one where the PC has none)
};

// The function keys rely on their scan codes being consecutive from scan::f1.
constexpr std::array<ExtendedKey, 20> extended_keys{{
    {SDLK_UP, scan::up, scan::up},
    {SDLK_DOWN, scan::down, scan::down},
    {SDLK_LEFT, scan::left, scan::ctrl_left},
    {SDLK_RIGHT, scan::right, scan::ctrl_right},
    {SDLK_HOME, scan::home, scan::ctrl_home},
    {SDLK_END, scan::end, scan::ctrl_end},
    {SDLK_PAGEUP, scan::page_up, scan::page_up},
    {SDLK_PAGEDOWN, scan::page_down, scan::page_down},
    {SDLK_INSERT, scan::ins, scan::ins},
    {SDLK_DELETE, scan::del, scan::del},
    {SDLK_F1, scan::f1, scan::f1},
    {SDLK_F2, scan::f1 + 1, scan::f1 + 1},
    {SDLK_F3, scan::f1 + 2, scan::f1 + 2},
    {SDLK_F4, scan::f1 + 3, scan::f1 + 3},
    {SDLK_F5, scan::f1 + 4, scan::f1 + 4},
    {SDLK_F6, scan::f1 + 5, scan::f1 + 5},
    {SDLK_F7, scan::f1 + 6, scan::f1 + 6},
    {SDLK_F8, scan::f1 + 7, scan::f1 + 7},
    {SDLK_F9, scan::f1 + 8, scan::f1 + 8},
    {SDLK_F10, scan::f1 + 9, scan::f1 + 9},
}};

// The keypad's second labels, which it types while Num Lock is off.
constexpr std::array<std::pair<SDL_Keycode, SDL_Keycode>, 10> keypad_moves{{
    {SDLK_KP_8, SDLK_UP},
    {SDLK_KP_2, SDLK_DOWN},
    {SDLK_KP_4, SDLK_LEFT},
    {SDLK_KP_6, SDLK_RIGHT},
    {SDLK_KP_7, SDLK_HOME},
    {SDLK_KP_1, SDLK_END},
    {SDLK_KP_9, SDLK_PAGEUP},
    {SDLK_KP_3, SDLK_PAGEDOWN},
    {SDLK_KP_0, SDLK_INSERT},
    {SDLK_KP_PERIOD, SDLK_DELETE},
}};

constexpr std::uint8_t enter = 13;
constexpr std::uint8_t ctrl_enter = 10;
constexpr std::uint8_t backspace = 8;
constexpr std::uint8_t tab = 9;
constexpr std::uint8_t escape = 27;
constexpr std::uint8_t first_printable = 32;
constexpr std::uint8_t delete_glyph = 127;

}  // namespace

// Either Alt key will do, and other modifiers held with it make no difference.
bool is_fullscreen_toggle(const SDL_Keysym& keysym) {
  return (keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER) && (keysym.mod & KMOD_ALT) != 0;
}

// The first meaning that fits wins: break, Ctrl with a letter, extended keys, then the keys with a
// control code.
KeyDownResult key_from_press(const SDL_Keysym& keysym) {
  // AltGr arrives as Ctrl+Alt on some hosts: that is typing, not a control key.
  const bool ctrl = (keysym.mod & KMOD_CTRL) != 0 && (keysym.mod & (KMOD_ALT | KMOD_MODE)) == 0;
  SDL_Keycode sym = keysym.sym;
  // This comes before the lookups so that a keypad key shares the arrow's entry: with Num Lock
  // off, Ctrl and keypad 4 give scan::ctrl_left. With Num Lock on the digit matches nothing below
  // and is left to its text event.
  if ((keysym.mod & KMOD_NUM) == 0) {
    for (const auto& [pad, move] : keypad_moves) {
      if (sym == pad) sym = move;
    }
  }

  if (sym == SDLK_CANCEL || (sym == SDLK_PAUSE && ctrl)) return {KeyEvent::break_key(), true};
  if (ctrl && sym >= SDLK_a && sym <= SDLK_z) {
    // Taken out before the general rule, which would make it character 3.
    if (sym == SDLK_c) return {KeyEvent::break_key(), true};
    // The letters' key codes are consecutive, so Ctrl+A gives 1 and Ctrl+Z gives 26.
    return {KeyEvent::character(static_cast<std::uint8_t>(sym - SDLK_a + 1)), true};
  }
  for (const auto& key : extended_keys) {
    if (key.sym == sym) return {KeyEvent::extended(ctrl ? key.with_ctrl : key.plain), true};
  }
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return {KeyEvent::character(ctrl ? ctrl_enter : enter), true};
    case SDLK_BACKSPACE:
      return {KeyEvent::character(backspace), true};
    case SDLK_TAB:
      return {KeyEvent::character(tab), true};
    case SDLK_ESCAPE:
      return {KeyEvent::character(escape), true};
    // Without Ctrl, an ordinary letter ends here with no key and its text not swallowed, so
    // keys_from_text supplies the character.
    default:
      break;
  }
  // Anything else typed with Ctrl has no character on the PC.
  return {std::nullopt, ctrl};
}

std::vector<KeyEvent> keys_from_text(std::string_view utf8) {
  std::vector<KeyEvent> keys;
  for (const char32_t u : utf32_from_utf8(utf8)) {
    const auto c = cp437_of(u);
    // A glyph numbered 1 would otherwise give the same event as Ctrl+A.
    if (c && *c >= first_printable && *c != delete_glyph) keys.push_back(KeyEvent::character(*c));
  }
  return keys;
}

}  // namespace platform
