#include <gtest/gtest.h>

#include <map>

#include "platform/font.h"

namespace {

bool blank(const platform::Glyph& g) {
  for (auto row : g) {
    if (row != 0) return false;
  }
  return true;
}

TEST(Font, BlankAndSolidCharacters) {
  EXPECT_TRUE(blank(platform::glyph(0x00)));
  EXPECT_TRUE(blank(platform::glyph(' ')));
  EXPECT_FALSE(blank(platform::glyph('A')));
  for (auto row : platform::glyph(0xDB)) EXPECT_EQ(row, 0xFF);  // full block
  const auto& lower = platform::glyph(0xDC);
  const auto& upper = platform::glyph(0xDF);
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(lower[static_cast<std::size_t>(r)], r < 4 ? 0x00 : 0xFF) << r;
    EXPECT_EQ(upper[static_cast<std::size_t>(r)], r < 4 ? 0xFF : 0x00) << r;
  }
  // The vertical box line runs through every row of the cell, so lines join up.
  for (auto row : platform::glyph(0xB3)) EXPECT_NE(row, 0);
}

TEST(Font, PrintableCharactersAreDistinct) {
  // Screens are read back from pixels, so every printable character needs a picture of its own.
  std::map<platform::Glyph, int> owner;
  for (int c = 33; c < 127; ++c) {
    const auto& g = platform::glyph(static_cast<std::uint8_t>(c));
    EXPECT_FALSE(blank(g)) << c;
    const auto [it, fresh] = owner.emplace(g, c);
    EXPECT_TRUE(fresh) << c << " looks like " << it->second;
  }
}

TEST(Font, CharactersTheConsoleFontLacksAreDrawn) {
  for (int c : {0x10, 0x11, 0x9E, 0xA9, 0xEC, 0xEF, 0xF0}) {
    EXPECT_FALSE(blank(platform::glyph(static_cast<std::uint8_t>(c)))) << c;
  }
  EXPECT_NE(platform::glyph(0x10), platform::glyph(0x11));
}

}  // namespace
