#pragma once
// Code page 437, the PC's character set, and its mapping to Unicode.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The Unicode character that code page 437 byte `c` shows as (control codes as their glyphs,
// 0 as a space).
char32_t unicode_of(std::uint8_t c);
// The code page 437 byte that shows `u`, if there is one.
std::optional<std::uint8_t> cp437_of(char32_t u);

// Code page 437 bytes as UTF-8 text.
std::string utf8_from_cp437(std::string_view bytes);
// UTF-8 text as Unicode characters; a malformed byte becomes U+FFFD.
std::u32string utf32_from_utf8(std::string_view text);
// UTF-8 text as code page 437 bytes; characters the code page lacks become '?'.
std::string cp437_from_utf8(std::string_view text);

}  // namespace platform
