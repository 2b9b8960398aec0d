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
constexpr int code_turn_right = 46;  // "."
constexpr int code_turn_left = 44;   // ","
constexpr float map_cup = 1;
constexpr float map_putter = 2;
constexpr std::int16_t map_ball = 3;
constexpr int cell_right = 7;    // last pixel column of a cell, from its first
constexpr int cell_bottom = 3;   // last pixel row of a cell, from its first
constexpr int course_right = grid_size * 8 - 1;
constexpr int course_bottom = grid_size * 4 - 1;

[[noreturn]] void quit_game() {
  services::set_screen_mode(0, 1);
  services::set_text_width(80);
  services::clear_screen();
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
      services::clear_screen();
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
  state.draw_colour = map_cup;
  draw_cell(state.cup_col, state.cup_row);
  set_map(state.ball_col, state.ball_row, map_ball);
  // A ball that a corner rebound left beside the grid is kept in the state but not drawn: its
  // picture block would reach past the course or the screen.
  const int x = services::round_to_int(8.0 * state.ball_col);
  const int y = services::round_to_int(4.0 * state.ball_row);
  if (x >= 0 && y >= 0 && x + cell_right <= course_right && y + cell_bottom <= course_bottom) {
    services::put_block(x, y, state.ball_sprite, services::PutAction::copy);
  }
  state.putter_saved_cell = map_at(state.putter_col, state.putter_row);
  state.draw_colour = map_putter;
  draw_cell(state.putter_col, state.putter_row);
}

std::string read_shot_key() {
  services::flush_keyboard();
  return services::wait_keys(1);
}

}  // namespace golf
