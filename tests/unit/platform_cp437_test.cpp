#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/cp437.h"

namespace {

TEST(Cp437, EveryByteRoundTripsThroughUnicode) {
  std::set<char32_t> seen;
  for (int c = 1; c < 256; ++c) {
    const auto byte = static_cast<std::uint8_t>(c);
    const char32_t u = platform::unicode_of(byte);
    EXPECT_TRUE(seen.insert(u).second) << "two bytes show as U+" << std::hex << static_cast<std::uint32_t>(u);
    ASSERT_TRUE(platform::cp437_of(u).has_value()) << "byte " << c;
    EXPECT_EQ(*platform::cp437_of(u), byte) << "byte " << c;
  }
}

TEST(Cp437, EveryByteRoundTripsThroughUtf8) {
  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  const std::string text = platform::utf8_from_cp437(all);
  std::string expected = all;
  expected[0] = ' ';  // byte 0 shows as a blank, which reads back as a space
  EXPECT_EQ(platform::cp437_from_utf8(text), expected);
}

TEST(Cp437, PicturesOfControlCodesAndBoxDrawing) {
  struct Case {
    std::uint8_t byte;
    char32_t unicode;
  };
  const Case cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x0D, U'\u266A'}, {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x41, U'A'},
      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9E, U'\u20A7'}, {0xB3, U'\u2502'}, {0xCD, U'\u2550'}, {0xD8, U'\u256A'},
      {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<std::uint32_t>(platform::unicode_of(c.byte)), static_cast<std::uint32_t>(c.unicode))
        << int(c.byte);
  }
}

TEST(Cp437, Utf8TextToBytes) {
  EXPECT_EQ(platform::utf8_from_cp437("\xB3\xCD\x82"), "\u2502\u2550\u00E9");
  EXPECT_EQ(platform::cp437_from_utf8("caf\u00E9 \u263A"), "caf\x82 \x01");
  // Control characters stand for their own bytes too.
  EXPECT_EQ(platform::cp437_from_utf8("\t\x1b"), "\t\x1b");
  // Greek beta, a common spelling of the sharp-s picture.
  EXPECT_EQ(platform::cp437_from_utf8("\u03B2"), "\xE1");
  // Not in the code page, and malformed UTF-8 (a stray continuation byte, a cut-off sequence,
  // an over-long encoding).
  EXPECT_EQ(platform::cp437_from_utf8("\u20AC"), "?");
  EXPECT_EQ(platform::cp437_from_utf8("a\x80"
                                      "b"),
            "a?b");
  EXPECT_EQ(platform::cp437_from_utf8("a\xE2\x94"), "a?");
  EXPECT_EQ(platform::cp437_from_utf8("\xC0\xAF"), "?");
  EXPECT_TRUE(platform::utf32_from_utf8("A\U0001F600") == U"A\U0001F600");
}

}  // namespace
