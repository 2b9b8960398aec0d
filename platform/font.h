#pragma once
// The adapter's 8x8 character generator: one glyph of eight rows per code page 437 byte, the
// leftmost dot in the high bit of each row.
#include <array>
#include <cstdint>
#include <span>

namespace platform {

using Glyph = std::array<std::uint8_t, 8>;

const Glyph& glyph(std::uint8_t c);

}  // namespace platform
