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

[[noreturn]] void quit_game(Game& game) {
  enter_text_screen(game);
  services::clear_screen(game.m);
  services::end_program();
}

// What a key at the shot prompt asks for, and the struck key's value.
enum class Aim { turned, boss_returned, struck };
struct AimKey {
  Aim aim = Aim::turned;
  float value = 0;
};

AimKey read_aim_key(Game& game) {
  for (;;) {
    std::string key = read_shot_key(game);
    if (key == "0") key = "10";
    if (key == "q") quit_game(game);
    if (key == " ") {
      services::clear_screen(game.m);
      boss_screen(game);
      return {Aim::boss_returned};
    }
    if (key == "%") continue;
    const double value = services::text_to_number(key);
    if (value != 0) return {Aim::struck, static_cast<float>(value)};
    game.state.bump_count = 0;
    const int code = services::code_of(key);
    if (code == code_turn_right) {
      game.state.putter_direction = game.state.putter_direction + 1;
      if (game.state.putter_direction == directions + 1) game.state.putter_direction = 1;
      return {Aim::turned};
    }
    if (code == code_turn_left) {
      game.state.putter_direction = game.state.putter_direction - 1;
      if (game.state.putter_direction == 0) game.state.putter_direction = directions;
      return {Aim::turned};
    }
  }
}

}  // namespace

void play_stroke(Game& game) {
  for (;;) {
    place_putter(game);
    show_aim(game);
    const AimKey key = read_aim_key(game);
    erase_putter(game);
    if (key.aim == Aim::struck) {
      strike(game, {game.state.ball_col, game.state.ball_row, game.state.putter_direction, key.value});
      return;
    }
  }
}

void erase_putter(Game& game) {
  game.state.draw_colour = game.state.putter_saved_cell;
  draw_cell(game, game.state.putter_col, game.state.putter_row);
}

void show_aim(Game& game) {
  game.state.draw_colour = cup_cell;
  draw_cell(game, game.state.cup_col, game.state.cup_row);
  set_map(game, game.state.ball_col, game.state.ball_row, ball_cell);
  // A ball that a corner rebound left beside the grid is kept in the state but not drawn: its
  // picture block would reach past the course or the screen.
  const int x = services::round_to_int(double{cell_width} * game.state.ball_col);
  const int y = services::round_to_int(double{cell_height} * game.state.ball_row);
  if (x >= 0 && y >= 0 && x + cell_right <= course_right && y + cell_bottom <= course_bottom) {
    services::put_block(game.m, x, y, game.state.ball_sprite, services::PutAction::copy);
  }
  game.state.putter_saved_cell = map_at(game, game.state.putter_col, game.state.putter_row);
  game.state.draw_colour = putter_cell;
  draw_cell(game, game.state.putter_col, game.state.putter_row);
}

std::string read_shot_key(Game& game) {
  services::flush_keyboard(game.m);
  return services::wait_keys(game.m, 1);
}

}  // namespace golf
