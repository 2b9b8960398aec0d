// The sprites, the track and the bus row.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "busjump/pictures.h"
#include "services/graphics.h"
#include "support/busjump_machine.h"

namespace busjump_test {
namespace {

// The sprite's rows read back as picture text, two bits a pixel, leftmost pixel highest.
std::vector<std::string> sprite_rows(const services::Sprite& sprite) {
  // Two bits make a pixel, so 40 bits are 20 pixels; rows are rounded up to whole bytes, so the
  // bike's 38 bits take 5 bytes with 2 bits left over.
  const int width = sprite.width_bits() / 2;
  const std::size_t row_bytes = static_cast<std::size_t>((sprite.width_bits() + 7) / 8);
  std::vector<std::string> rows;
  for (int r = 0; r < sprite.height(); ++r) {
    std::string row;
    for (int c = 0; c < width; ++c) {
      // Four header bytes come before the pixels. Each byte after them holds four pixels: column 5
      // is in the row's byte 1 and is shifted down by 4.
      const std::uint8_t byte =
          sprite.bytes()[4 + static_cast<std::size_t>(r) * row_bytes + static_cast<std::size_t>(c / 4)];
      const int colour = (byte >> (6 - 2 * (c % 4))) & 3;
      row += colour == 0 ? '.' : static_cast<char>('0' + colour);
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> picture_rows(std::span<const std::string_view> picture) {
  return {picture.begin(), picture.end()};
}

struct SpriteCase {
  const char* name;
  const services::Sprite* sprite;
  int width_bits;
  int height;
  std::size_t capacity;
  std::span<const std::string_view> picture;
};

class SceneTest : public BusMachine {
 protected:
  // Sprites are not built here; a test that places a bus calls build_sprites first.
  SceneTest() {
    services::set_screen_mode(m, 1);
    services::clear_screen(m);
  }
};

TEST_F(SceneTest, SpritesAreCapturedPixelForPixelAndLeaveTheScreenBlank) {
  busjump::build_sprites(game);
  EXPECT_EQ(screen_pixels(services::frame(m)), Pixels(screen_width * screen_height, 0));

  const std::array<SpriteCase, 3> cases{{
      {"bus", &game.state.bus_sprite, 40, 20, 882, busjump::bus_picture},
      {"bike", &game.state.bike_sprite, 38, 20, 882, busjump::bike_picture},
      {"wheelie", &game.state.wheelie_sprite, 40, 21, 968, busjump::wheelie_picture},
  }};
  for (const SpriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.sprite->width_bits(), c.width_bits);
    EXPECT_EQ(c.sprite->height(), c.height);
    EXPECT_EQ(c.sprite->capacity(), c.capacity);
    EXPECT_EQ(sprite_rows(*c.sprite), picture_rows(c.picture));
  }
}

TEST_F(SceneTest, TrackHasThreeRoadsAndARampWhoseFootAloneMeetsTheProbeRow) {
  // Set away from the start on purpose: (10, 10) afterwards can only have come from draw_track.
  game.state.bike_x = 123;
  game.state.bike_y = 45;
  busjump::draw_track(game);
  EXPECT_EQ(game.state.bike_x, 10);
  EXPECT_EQ(game.state.bike_y, 10);

  for (int road_y : {31, 111, 191}) {
    SCOPED_TRACE(road_y);
    EXPECT_EQ(services::get_pixel(m, 0, road_y), 0);
    for (int x = 1; x < screen_width; ++x) ASSERT_EQ(services::get_pixel(m, x, road_y), 1) << x;
  }
  // The ramp's slope climbs from (80, 190) to (100, 175) and its back drops from there to (100,
  // 190), so row 190 is set at those two ends and blank between them.
  EXPECT_EQ(services::get_pixel(m, 80, 190), 1);
  EXPECT_EQ(services::get_pixel(m, 100, 190), 1);
  EXPECT_EQ(services::get_pixel(m, 81, 190), 0);
  EXPECT_EQ(services::get_pixel(m, 90, 190), 0);
  EXPECT_EQ(services::get_pixel(m, 100, 175), 1);  // top of the ramp's back
  EXPECT_EQ(services::get_pixel(m, 90, 182), 1);   // on the slope
  // Nothing else is drawn: three roads of 319 pixels, a slope of 21 and a back of 16 less the
  // pixel they share.
  const Pixels pixels = screen_pixels(services::frame(m));
  // That is 957 + 21 + 15 = 993 pixels of colour 1; the second count shows that no other colour is
  // on the screen.
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 1), 3 * 319 + 21 + 15);
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), screen_width * screen_height - (3 * 319 + 21 + 15));
}

TEST_F(SceneTest, BusesStandTwentyPixelsApartAndAPlacedBusTwiceIsGone) {
  busjump::build_sprites(game);
  struct BusCase {
    int k;
    int left_x;
  };
  // The left edge is 100 + 20 * k, so bus 9 starts at 280. Each bus is taken away again by placing
  // it twice, which lets the whole screen be checked for blank and gives the next bus an empty
  // one.
  for (const BusCase c : {BusCase{0, 100}, BusCase{1, 120}, BusCase{9, 280}}) {
    SCOPED_TRACE(c.k);
    busjump::place_bus(game, c.k);
    // The bus's outline corner and its right wheel, with the picture's own offsets.
    EXPECT_EQ(services::get_pixel(m, c.left_x + 6, 174), 2);
    EXPECT_EQ(services::get_pixel(m, c.left_x + 14, 189), 3);
    EXPECT_EQ(services::get_pixel(m, c.left_x + 5, 174), 0);
    busjump::place_bus(game, c.k);
    EXPECT_EQ(screen_pixels(services::frame(m)), Pixels(screen_width * screen_height, 0));
  }
  // The rightmost bus ends inside the screen: its last column is 299.
  busjump::place_bus(game, 9);
  EXPECT_EQ(services::get_pixel(m, 295, 180), 2);
  // A bus 20 pixels wide from 280 fills columns 280 to 299, and its 20 rows are 170 to 189;
  // anything from 300 on would be spill.
  for (int y = 170; y < 190; ++y) {
    for (int x = 300; x < screen_width; ++x) ASSERT_EQ(services::get_pixel(m, x, y), 0);
  }
}

}  // namespace
}  // namespace busjump_test
