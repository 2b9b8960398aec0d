// The scene: the three sprites, the track with its ramp, and the row of buses.
#include <cstddef>
#include <span>
#include <string_view>

#include "busjump/game.h"
#include "busjump/pictures.h"
#include "busjump/state.h"
#include "services/graphics.h"
#include "services/numbers.h"

namespace busjump {
namespace {

// Pictures are drawn with their top-left pixel here, on the blank screen, and captured from here.
constexpr int picture_x = 1;
constexpr int picture_y = 1;

constexpr int track_colour = 1;

constexpr bool is_rectangular(std::span<const std::string_view> rows) {
  for (std::string_view row : rows) {
    if (row.size() != rows.front().size()) return false;
  }
  return true;
}
static_assert(is_rectangular(bus_picture) && is_rectangular(bike_picture) && is_rectangular(wheelie_picture));

int picture_width(std::span<const std::string_view> rows) { return static_cast<int>(rows.front().size()); }

// Each row is drawn as horizontal strokes, one for every run of pixels of one colour.
void draw_picture(Game& game, std::span<const std::string_view> rows) {
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::string_view row = rows[r];
    const int y = picture_y + static_cast<int>(r);
    std::size_t c = 0;
    while (c < row.size()) {
      const char pixel = row[c];
      std::size_t end = c + 1;
      while (end < row.size() && row[end] == pixel) ++end;
      if (pixel != '.') {
        const int colour = pixel - '0';
        const int x1 = picture_x + static_cast<int>(c);
        const int x2 = picture_x + static_cast<int>(end) - 1;
        if (x1 == x2) {
          services::set_pixel(game.m, x1, y, colour);
        } else {
          services::draw_line(game.m, x1, y, x2, y, colour);
        }
      }
      c = end;
    }
  }
}

// Draws the picture, captures it, and exclusive-ors it away again, leaving the screen blank.
void make_sprite(Game& game, std::span<const std::string_view> rows, services::Sprite& sprite) {
  draw_picture(game, rows);
  services::capture_block(game.m, picture_x, picture_y, picture_x + picture_width(rows) - 1,
                          picture_y + static_cast<int>(rows.size()) - 1, sprite);
  services::put_block(game.m, picture_x, picture_y, sprite);
}

}  // namespace

void build_sprites(Game& game) {
  make_sprite(game, bus_picture, game.state.bus_sprite);
  make_sprite(game, bike_picture, game.state.bike_sprite);
  make_sprite(game, wheelie_picture, game.state.wheelie_sprite);
}

void draw_track(Game& game) {
  services::draw_line(game.m, 1, 31, 319, 31, track_colour);      // top road
  services::draw_line(game.m, 1, 111, 319, 111, track_colour);    // middle road
  services::draw_line(game.m, 1, 191, 319, 191, track_colour);    // bottom road
  services::draw_line(game.m, 80, 190, 100, 175, track_colour);   // ramp slope
  services::draw_line(game.m, 100, 175, 100, 190, track_colour);  // ramp back
  game.state.bike_x = 10;
  game.state.bike_y = 10;
}

void place_bus(Game& game, int k) {
  services::put_block(game.m, services::round_to_int(bus_width * k + first_bus_x), bus_row_y, game.state.bus_sprite);
}

}  // namespace busjump
