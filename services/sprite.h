#pragma once
// Picture blocks: what capture_block fills and put_block draws.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace services {

// A picture block in the adapter's layout: width in bits and height as little-endian words,
// then the packed rows (leftmost pixel in the high bits, rows padded to whole bytes with 0).
// It lives in an area of fixed capacity, as the game gave it.
class Sprite {
 public:
  explicit Sprite(std::size_t capacity) : bytes_(capacity, 0) {}
  // A sprite written from 16-bit words, each stored low byte first, in an area just that big.
  static Sprite from_words(std::initializer_list<std::int16_t> words);

  std::size_t capacity() const { return bytes_.size(); }
  std::span<std::uint8_t> bytes() { return bytes_; }
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  int width_bits() const { return bytes_[0] | bytes_[1] << 8; }
  int height() const { return bytes_[2] | bytes_[3] << 8; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace services
