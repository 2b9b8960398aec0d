#pragma once
// The golf game's state, one for each game. Tables are indexed as the
// game counts: players 1-10, hole positions 1-18, hole files 1-36 (index 0 unused).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "services/graphics.h"
#include "services/machine.h"

namespace golf {

struct Game;

inline constexpr int max_players = 10;
inline constexpr int holes_per_game = 18;
inline constexpr int hole_files = 36;
inline constexpr int grid_size = 40;                               // the course is 40 x 40 cells of 8 x 4 pixels
inline constexpr int cell_width = 8;                               // pixels
inline constexpr int cell_height = 4;                              // pixels
inline constexpr int course_right = grid_size * cell_width - 1;    // 319, the last pixel column
inline constexpr int course_bottom = grid_size * cell_height - 1;  // 159, the last pixel row

// What a cell of course_map holds. A cell is painted in the colour of its value, so a wall
// and the ball are both 3.
enum MapCell : std::int16_t { empty_cell = 0, cup_cell = 1, putter_cell = 2, wall_cell = 3 };
inline constexpr MapCell ball_cell = wall_cell;

// Whether cell (col, row) lies on the 40 x 40 grid at all.
template <typename Number>
constexpr bool on_grid(Number col, Number row) {
  return col >= 0 && col < grid_size && row >= 0 && row < grid_size;
}

// The ball plays on cells 1-39; the grid's first row and column and anything past the last are
// off the course, and a ball that would reach them goes back to its tee.
constexpr bool off_course(float col, float row) {
  return col < 1 || col > grid_size - 1 || row < 1 || row > grid_size - 1;
}

// -1, 0 or +1: the cell a step component moves the ball towards.
constexpr float sign_of(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }

// How the last stroke ended: the ball rests outside the cup or has dropped. While the ball rolls
// it is `rolling`, so the step loop can tell when a rebound has ended the stroke.
enum class BallInPlay { holed, at_rest, rolling };

struct GolfState {
  // Options and players
  bool sound_on = false;
  int player_count = 0;
  std::array<std::string, max_players + 1> player_names{};
  std::array<float, max_players + 1> player_total{};
  std::array<std::array<std::int16_t, holes_per_game + 1>, max_players + 1> strokes_table{};
  std::array<std::int16_t, holes_per_game + 1> par_table{};
  std::array<std::int16_t, hole_files + 1> course_order{};
  std::array<float, hole_files + 1> pick_keys{};

  // Where play stands
  int current_hole = 0;    // the hole position, 1-18
  int current_player = 0;  // 1 to player_count
  int stroke_count = 0;
  BallInPlay ball_in_play = BallInPlay::holed;

  // The loaded hole
  float current_par = 0;
  float reference_number = 0;
  std::string layout_file_name;
  float cup_col = 0;
  float cup_row = 0;
  float tee_span = 0;
  float tee_first_col = 0;
  float tee_start_row = 0;

  // Ball and putter
  float ball_col = 0;
  float ball_row = 0;
  float tee_col = 0;
  float tee_row = 0;
  float putter_direction = 0;
  float putter_col = 0;
  float putter_row = 0;
  std::int16_t putter_saved_cell = empty_cell;  // the map cell the putter covers
  float shot_power = 0;

  // The cell grid: cell (c, r) at r * 40 + c, each a MapCell.
  std::array<std::int16_t, grid_size * grid_size> course_map{};
  int draw_colour = 0;  // the colour, and map value, the next cell is drawn in

  // Motion state of the rolling ball
  float step_col = 0;
  float step_row = 0;
  float next_col = 0;
  float next_row = 0;
  float half_phase_col = 0;
  float half_phase_row = 0;
  int bump_count = 0;
  bool dropped = false;  // the cup has taken the ball

  // The ball and an empty cell, 8 x 4 pixels each
  services::Sprite ball_sprite{12};
  services::Sprite blank_sprite{12};
};

inline constexpr int fame_slots = 25;

// The hall of fame as the game holds it between reading and saving the board: slots 1-25.
struct FameTable {
  std::array<std::string, fame_slots + 1> names;
  std::array<float, fame_slots + 1> scores{};
};

// One game of minigolf: its state, its hall of fame and the machine it runs on.
struct Game {
  explicit Game(services::Machine& machine) : m(machine) {}

  services::Machine& m;
  GolfState state;
  FameTable fame;
};

// The current player's place in the player tables.
inline std::size_t player_index(const GolfState& s) { return static_cast<std::size_t>(s.current_player); }

// Map value at cell (col, row); cells outside the 40 x 40 grid read as empty.
std::int16_t map_at(Game& game, float col, float row);
// Stores a map value; cells outside the grid are left alone.
void set_map(Game& game, float col, float row, std::int16_t value);

}  // namespace golf
