/*
 * Packs 16-bit words into a picture block's bytes.
 */
#include <cstdint>

#include "services/sprite.h"

namespace services {

Sprite Sprite::from_words(std::initializer_list<std::int16_t> words) {
  Sprite sprite(words.size() * 2);
  std::size_t i = 0;
  for (const std::int16_t word : words) {
    // Made unsigned before the split: -2 becomes 0xFFFE, stored as FE, then FF.
    const auto bits = static_cast<std::uint16_t>(word);
    sprite.bytes_[i++] = static_cast<std::uint8_t>(bits & 0xFF);
    sprite.bytes_[i++] = static_cast<std::uint8_t>(bits >> 8);
  }
  return sprite;
}

}  // namespace services
