// Hole files and the cell grid. Every cell painted on the course is also recorded in course_map,
// the model the rolling ball consults; only the 40 x 40 grid of cells is ever painted or recorded,
// whatever a hole file says, so a bad file cannot paint over the message area or reach outside
// the map.
#include <algorithm>
#include <string>
#include <utility>

#include "golf/course.h"
#include "golf/state.h"
#include "services/error.h"
#include "services/files.h"
#include "services/graphics.h"
#include "services/numbers.h"
#include "services/screen.h"

namespace golf {

namespace {

constexpr int hole_file_number = 1;
constexpr int course_background = 9;  // light blue
constexpr int course_palette = 2;     // light green, light red and yellow
// A cell's size for the walls' pixel boxes, which are worked out in double precision.
constexpr double pixels_across = cell_width;
constexpr double pixels_down = cell_height;
constexpr int message_first_row = 21;
constexpr int message_last_row = 24;
constexpr int message_blanks = 39;  // column 40 of the message rows is left alone
constexpr int max_diagonal_cells = grid_size * grid_size;

struct HoleHeader {
  float reference_number = 0;
  float par = 0;
  float cup_col = 0;
  float cup_row = 0;
  float tee_span = 0;
  float tee_first_col = 0;
  float tee_start_row = 0;
};

// The hole file stays open only while it is drawn; a fatal error on the way must not leave the
// file number taken for the next hole or the boss key's redraw.
class OpenHoleFile {
 public:
  OpenHoleFile(services::Machine& m, const std::string& name) : m_(m) {
    services::open_input(m_, hole_file_number, name);
  }
  ~OpenHoleFile() {
    try {
      services::close_file(m_, hole_file_number);
    } catch (...) {
    }
  }
  OpenHoleFile(const OpenHoleFile&) = delete;
  OpenHoleFile& operator=(const OpenHoleFile&) = delete;

 private:
  services::Machine& m_;
};

std::int16_t colour_now(Game& game) { return static_cast<std::int16_t>(game.state.draw_colour); }

// Paints a box of pixels, cut to the course area; nothing when it lies wholly outside.
void fill_course_box(Game& game, int x1, int y1, int x2, int y2) {
  if (x2 < 0 || x1 > course_right || y2 < 0 || y1 > course_bottom) return;
  services::fill_box(game.m, std::max(x1, 0), std::max(y1, 0), std::min(x2, course_right), std::min(y2, course_bottom),
                     colour_now(game));
}

[[noreturn]] void bad_diagonal(const std::string& file) { services::fatal("Bad diagonal in " + file, "draw_layout"); }

// One "D" record: a counted loop over the column whose limit and step are fixed at its start.
// A step that can never carry the floored column towards the limit would loop for ever, and a
// longer run than the grid has cells can only come from a broken file: both stop the program.
void draw_diagonal(Game& game, const std::string& file, float first, float last, float step, float row,
                   float row_step) {
  if (step == 0) bad_diagonal(file);
  float k = first;
  float previous_col = 0;
  int cells = 0;
  while (step > 0 ? k <= last : k >= last) {
    if (cells > 0 && static_cast<float>(services::floor_value(k)) == previous_col) {
      bad_diagonal(file);
    }
    if (++cells > max_diagonal_cells) bad_diagonal(file);
    row = row + row_step;
    draw_d_cell(game, k, row);
    previous_col = k;
    k = k + step;
  }
}

HoleHeader read_layout(Game& game, const std::string& name, bool store_par) {
  OpenHoleFile file(game.m, name);
  HoleHeader h;
  services::read_fields(
      game.m, hole_file_number,
      {&h.reference_number, &h.par, &h.cup_col, &h.cup_row, &h.tee_span, &h.tee_first_col, &h.tee_start_row});
  game.state.reference_number = h.reference_number;
  game.state.tee_span = h.tee_span;
  game.state.tee_first_col = h.tee_first_col;
  game.state.tee_start_row = h.tee_start_row;
  if (store_par) {
    const int position = game.state.current_hole;
    if (position >= 0 && position <= holes_per_game) {
      game.state.par_table[static_cast<std::size_t>(position)] = services::round_to_int(h.par);
    }
  }
  game.state.draw_colour = wall_cell;
  while (!services::at_end(game.m, hole_file_number)) {
    std::string type;
    services::read_fields(game.m, hole_file_number, {&type});
    if (type == "H" || type == "V") {
      float a = 0, b = 0, line = 0;
      services::read_fields(game.m, hole_file_number, {&a, &b, &line});
      if (type == "H") {
        draw_h_wall(game, a, b, line);
      } else {
        draw_v_wall(game, a, b, line);
      }
    } else if (type == "D") {
      float first = 0, last = 0, step = 0, row = 0, row_step = 0;
      services::read_fields(game.m, hole_file_number, {&first, &last, &step, &row, &row_step});
      draw_diagonal(game, name, first, last, step, row, row_step);
    } else if (!type.empty()) {
      // An empty type field carries no record: it is what a blank line after the last record
      // reads as, and it is passed over. Any other unknown type is a broken file.
      services::fatal("Bad record type in " + name, "draw_layout");
    }
  }
  return h;
}

}  // namespace

std::string hole_file_name(int n) {
  const std::string digits = services::number_to_text(n);
  return "HOLE" + services::last_chars(digits, static_cast<int>(digits.size()) - 1) + ".DAT";
}

std::vector<std::string> hole_file_names() {
  std::vector<std::string> names;
  for (int n = 1; n <= hole_files; ++n) names.push_back(hole_file_name(n));
  return names;
}

void load_hole(Game& game, int n) {
  game.state.layout_file_name = hole_file_name(n);
  const HoleHeader h = read_layout(game, game.state.layout_file_name, true);
  game.state.current_par = h.par;
  game.state.cup_col = h.cup_col;
  game.state.cup_row = h.cup_row;
}

void draw_layout(Game& game, const std::string& name) { read_layout(game, name, false); }

void draw_cell(Game& game, float col, float row) {
  const double c = services::floor_value(col);
  const double r = services::floor_value(row);
  if (!on_grid(c, r)) return;
  const int x = static_cast<int>(c) * cell_width;
  const int y = static_cast<int>(r) * cell_height;
  services::fill_box_offset(game.m, x, y, cell_width - 1, cell_height - 1, colour_now(game));
  set_map(game, static_cast<float>(c), static_cast<float>(r), colour_now(game));
}

void draw_h_wall(Game& game, float a, float b, float r) {
  if (a > b) std::swap(a, b);
  fill_course_box(game, services::round_to_int(pixels_across * a), services::round_to_int(pixels_down * r),
                  services::round_to_int(pixels_across * b + (pixels_across - 1)),
                  services::round_to_int(pixels_down * r + (pixels_down - 1)));
  for (float c = a; c <= b; c = c + 1) set_map(game, c, r, colour_now(game));
}

void draw_v_wall(Game& game, float a, float b, float c) {
  if (a > b) std::swap(a, b);
  fill_course_box(game, services::round_to_int(pixels_across * c), services::round_to_int(pixels_down * a),
                  services::round_to_int(pixels_across * c + (pixels_across - 1)),
                  services::round_to_int(pixels_down * b + (pixels_down - 1)));
  for (float k = a; k <= b; k = k + 1) set_map(game, c, k, colour_now(game));
}

void draw_d_cell(Game& game, float& col, float& row) {
  col = static_cast<float>(services::floor_value(col));
  row = static_cast<float>(services::floor_value(row));
  draw_cell(game, col, row);
}

void select_course_colours(Game& game) { services::set_colors(game.m, course_background, course_palette); }

void enter_course_screen(Game& game) {
  services::set_screen_mode(game.m, 1, 0);
  select_course_colours(game);
}

void enter_text_screen(Game& game) {
  services::set_screen_mode(game.m, 0, 1);
  services::set_text_width(game.m, 80);
}

void clear_message_area(Game& game) {
  for (int t = message_first_row; t <= message_last_row; ++t) {
    services::locate(game.m, t, 1);
    services::print_spaces(game.m, message_blanks);
  }
  services::locate(game.m, message_first_row, 1);
}

void clear_course_map(Game& game) {
  for (int c = 1; c < grid_size; ++c) {
    for (int r = 1; r < grid_size; ++r) {
      game.state.course_map[static_cast<std::size_t>(r * grid_size + c)] = 0;
    }
  }
}

}  // namespace golf
