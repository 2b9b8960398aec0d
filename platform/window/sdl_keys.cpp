/*
 * Reduces an SDL key press to a HostKeyPress and leaves the PC's answer to the shared
 * platform::key_from_press. The symbol goes through the keypad table first and the named keys
 * second, so with Num Lock off keypad 8 becomes SDLK_UP and then NamedKey::up. Nothing is
 * remembered between presses.
 */
#include "platform/window/sdl_keys.h"

#include <array>
#include <utility>

namespace platform {

namespace {

// The count must match the rows: one too many leaves a zeroed pair, which SDLK_UNKNOWN would
// match.
constexpr std::array<std::pair<SDL_Keycode, NamedKey>, 27> named_keys{{
    {SDLK_UP, NamedKey::up},
    {SDLK_DOWN, NamedKey::down},
    {SDLK_LEFT, NamedKey::left},
    {SDLK_RIGHT, NamedKey::right},
    {SDLK_HOME, NamedKey::home},
    {SDLK_END, NamedKey::end},
    {SDLK_PAGEUP, NamedKey::page_up},
    {SDLK_PAGEDOWN, NamedKey::page_down},
    {SDLK_INSERT, NamedKey::insert},
    {SDLK_DELETE, NamedKey::del},
    {SDLK_F1, NamedKey::f1},
    {SDLK_F2, NamedKey::f2},
    {SDLK_F3, NamedKey::f3},
    {SDLK_F4, NamedKey::f4},
    {SDLK_F5, NamedKey::f5},
    {SDLK_F6, NamedKey::f6},
    {SDLK_F7, NamedKey::f7},
    {SDLK_F8, NamedKey::f8},
    {SDLK_F9, NamedKey::f9},
    {SDLK_F10, NamedKey::f10},
    {SDLK_RETURN, NamedKey::enter},
    {SDLK_KP_ENTER, NamedKey::enter},
    {SDLK_BACKSPACE, NamedKey::backspace},
    {SDLK_TAB, NamedKey::tab},
    {SDLK_ESCAPE, NamedKey::escape},
    {SDLK_CANCEL, NamedKey::cancel},
    {SDLK_PAUSE, NamedKey::pause},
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

}  // namespace

bool is_fullscreen_toggle(const SDL_Keysym& keysym) {
  return (keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER) && (keysym.mod & KMOD_ALT) != 0;
}

KeyDownResult key_from_press(const SDL_Keysym& keysym) {
  HostKeyPress press;
  // AltGr arrives as Ctrl+Alt on some hosts: that is typing, not a control key.
  press.ctrl = (keysym.mod & KMOD_CTRL) != 0 && (keysym.mod & (KMOD_ALT | KMOD_MODE)) == 0;
  SDL_Keycode sym = keysym.sym;
  // With Num Lock on, the keypad's digits stay unmapped here and arrive as text. No move is itself
  // a keypad key, so the loop cannot translate twice.
  if ((keysym.mod & KMOD_NUM) == 0) {
    for (const auto& [pad, move] : keypad_moves) {
      if (sym == pad) sym = move;
    }
  }
  // SDL's letter symbols are lower case whatever Shift does: SDLK_c gives 'a' + 2, 'c'.
  if (sym >= SDLK_a && sym <= SDLK_z) {
    press.key = NamedKey::letter;
    press.letter = static_cast<char>('a' + (sym - SDLK_a));
  }
  for (const auto& [host, named] : named_keys) {
    if (host == sym) press.key = named;
  }
  return platform::key_from_press(press);
}

}  // namespace platform
