/*
 * Checksums bytes with one lookup each in a table built at compile time.
 */
#include "platform/crc32.h"

#include <array>

namespace platform {
namespace {

constexpr std::array<std::uint32_t, 256> crc_table = [] {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    // Bits leave at the low end, so the polynomial is in reflected form.
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
    t[n] = c;
  }
  return t;
}();

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> data, std::uint32_t crc) {
  // Undoes an earlier call's closing inversion, so data can come in pieces; the default 0 starts
  // from all ones.
  crc = ~crc;
  for (const auto b : data) crc = crc_table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::uint32_t crc32(std::string_view text, std::uint32_t crc) {
  return crc32(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), crc);
}

}  // namespace platform
