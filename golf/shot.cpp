// One stroke from the player's side: the aim, the turning keys, the strike, the quit key and the
// boss key.
#include <string>

#include "golf/ball.h"
#include "golf/boss.h"
#include "golf/course.h"
#include "golf/shot.h"
#include "golf/state.h"
#include "services/error.h"
#include "services/graphics.h"
#include "services/keyboard.h"
#include "services/numbers.h"
#include "services/screen.h"

namespace golf {

namespace {

constexpr int directions = 16;
constexpr int code_turn_right = 46;           // "."
constexpr int code_turn_left = 44;            // ","
constexpr int cell_right = cell_width - 1;    // last pixel column of a cell, from its first
constexpr int cell_bottom = cell_height - 1;  // last pixel row of a cell, from its first

[[noreturn]] void quit_game() {
  services::set_screen_mode(*machine, 0, 1);
  services::set_text_width(*machine, 80);
  services::clear_screen(*machine);
  services::end_program();
}

// What a key at the shot prompt asks for, and the struck key's value.
enum class Aim { turned, boss_returned, struck };
struct AimKey {
  Aim aim = Aim::turned;
  float value = 0;
};

AimKey read_aim_key() {
  for (;;) {
    std::string key = read_shot_key();
    if (key == "0") key = "10";
    if (key == "q") quit_game();
    if (key == " ") {
      services::clear_screen(*machine);
      boss_screen();
      return {Aim::boss_returned};
    }
    if (key == "%") continue;
    const double value = services::text_to_number(key);
    if (value != 0) return {Aim::struck, static_cast<float>(value)};
    state.bump_count = 0;
    const int code = services::code_of(key);
    if (code == code_turn_right) {
      state.putter_direction = state.putter_direction + 1;
      if (state.putter_direction == directions + 1) state.putter_direction = 1;
      return {Aim::turned};
    }
    if (code == code_turn_left) {
      state.putter_direction = state.putter_direction - 1;
      if (state.putter_direction == 0) state.putter_direction = directions;
      return {Aim::turned};
    }
  }
}

}  // namespace

void play_stroke() {
  for (;;) {
    place_putter();
    show_aim();
    const AimKey key = read_aim_key();
    erase_putter();
    if (key.aim == Aim::struck) {
      strike({state.ball_col, state.ball_row, state.putter_direction, key.value});
      return;
    }
  }
}

void erase_putter() {
  state.draw_colour = state.putter_saved_cell;
  draw_cell(state.putter_col, state.putter_row);
}

void show_aim() {
  state.draw_colour = cup_cell;
  draw_cell(state.cup_col, state.cup_row);
  set_map(state.ball_col, state.ball_row, ball_cell);
  // A ball that a corner rebound left beside the grid is kept in the state but not drawn: its
  // picture block would reach past the course or the screen.
  const int x = services::round_to_int(double{cell_width} * state.ball_col);
  const int y = services::round_to_int(double{cell_height} * state.ball_row);
  if (x >= 0 && y >= 0 && x + cell_right <= course_right && y + cell_bottom <= course_bottom) {
    services::put_block(*machine, x, y, state.ball_sprite, services::PutAction::copy);
  }
  state.putter_saved_cell = map_at(state.putter_col, state.putter_row);
  state.draw_colour = putter_cell;
  draw_cell(state.putter_col, state.putter_row);
}

std::string read_shot_key() {
  services::flush_keyboard(*machine);
  return services::wait_keys(*machine, 1);
}

}  // namespace golf
