/*
 * Unpacks a raw deflate stream into a string of bounded size. inflate_raw reads each block's
 * header and hands the block to the function for its kind; all of them draw on one Bits reader and
 * append to one Output, so matches can reach back into earlier blocks. Fixed and dynamic blocks
 * differ only in where their code lengths come from, and share coded_block. Damaged or oversized
 * input ends in an InflateError, with no partial result returned.
 */
#include "platform/journal/inflate.h"

#include <array>
#include <cstdint>
#include <span>

namespace platform::journal {
namespace {

constexpr int most_bits = 15;       // the longest code deflate allows
constexpr int literal_codes = 288;  // literals, the end code, lengths (two never used)
constexpr int distance_codes = 32;  // thirty distances, two never used
constexpr int end_of_block = 256;
constexpr int first_length_code = 257;
constexpr int code_length_codes = 19;

// The length tables go together by index: symbol 265 is index 8, base 11 with one extra bit, so it
// stands for 11 or 12.
constexpr std::array<std::uint16_t, 29> length_base{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> length_extra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distances work the same way: symbol 4 has base 5 and one extra bit, for 5 or 6. The last symbol
// reaches 24577 + 8191 = 32768.
constexpr std::array<std::uint16_t, 30> distance_base{1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                      33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                      1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> distance_extra{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                      6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order the code lengths of the code-length code come in.
constexpr std::array<std::uint8_t, code_length_codes> length_order{16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                   11, 4,  12, 3, 13, 2, 14, 1, 15};

// Reads the input from the lowest bit of each byte up. `at_` is the current byte and `bit_` the
// next bit in it, 0 to 7.
class Bits {
 public:
  explicit Bits(std::string_view in) : in_(in) {}
  // The first bit read becomes the lowest of the value: a fresh byte 0x06 gives 6 for three bits,
  // read as 0, 1, 1. A count of 0 reads nothing and gives 0, which symbols without extra bits rely
  // on.
  int take(int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      if (at_ >= in_.size()) throw InflateError("the stream is cut short");
      const auto byte = static_cast<std::uint8_t>(in_[at_]);
      value |= static_cast<std::uint32_t>((byte >> bit_) & 1U) << i;
      if (++bit_ == 8) {
        bit_ = 0;
        ++at_;
      }
    }
    return static_cast<int>(value);
  }
  // Stored blocks start on a byte.
  void to_byte() {
    // On a byte boundary nothing is skipped, or a whole unread byte would be lost.
    if (bit_ != 0) {
      bit_ = 0;
      ++at_;
    }
  }
  // Call to_byte first: this looks at whole bytes only and ignores `bit_`. The result is a view
  // into the input, not a copy.
  std::string_view bytes(std::size_t count) {
    if (in_.size() - at_ < count) throw InflateError("a stored block is cut short");
    const auto part = in_.substr(at_, count);
    at_ += count;
    return part;
  }
  bool at_end() const { return at_ >= in_.size(); }

 private:
  std::string_view in_;
  std::size_t at_ = 0;
  int bit_ = 0;
};

// A canonical Huffman code, decoded a bit at a time: counts of codes of each length and the
// symbols in code order.
class Code {
 public:
  // `lengths` is indexed by symbol, and 0 means the symbol has no code. Lengths {2, 1, 2} give the
  // symbols in code order 1, 0, 2, with codes 0, 10 and 11.
  Code(std::span<const std::uint8_t> lengths) {
    for (const auto length : lengths) ++counts_[length];
    counts_[0] = 0;
    int left = 1;  // codes of the current length not used yet
    for (int length = 1; length <= most_bits; ++length) {
      // Each unused prefix splits in two at the next length. Three codes of length 1 would leave 2
      // - 3 = -1 and are refused; leftover codes are accepted here and fail in decode if one turns
      // up.
      left = left * 2 - counts_[static_cast<std::size_t>(length)];
      if (left < 0) throw InflateError("a code has more symbols than its lengths allow");
    }
    // Where each length's symbols start among the symbols in code order.
    std::array<std::uint16_t, most_bits + 2> offsets{};
    for (std::size_t length = 1; length <= most_bits; ++length) {
      offsets[length + 1] = static_cast<std::uint16_t>(offsets[length] + counts_[length]);
    }
    // Going through the symbols in rising order puts those of equal length in the order their
    // codes are assigned.
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
      if (lengths[symbol] != 0) symbols_[offsets[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
    }
  }
  // Code bits come highest first, unlike the numbers from take, so they are read singly. `first`
  // is the first code of the current length and `index` its place in symbols_. With lengths {2, 1,
  // 2} and bits 1, 1, length 1 fails (1 - 0 is not below 1); at length 2 code is 3, first 2, index
  // 1, giving symbols_[2], symbol 2.
  int decode(Bits& bits) const {
    int code = 0, first = 0, index = 0;
    for (std::size_t length = 1; length <= most_bits; ++length) {
      code |= bits.take(1);
      const int count = counts_[length];
      if (code - first < count) return symbols_[static_cast<std::size_t>(index + code - first)];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    throw InflateError("a code that the block's codes do not hold");
  }

 private:
  std::array<std::uint16_t, most_bits + 1> counts_{};
  std::array<std::uint16_t, literal_codes> symbols_{};
};

class Output {
 public:
  explicit Output(std::size_t most) : most_(most) {}
  void put(char c) {
    // Checked before the byte is added, so the output does not grow past the bound even within a
    // match.
    if (out_.size() >= most_) throw InflateError("it inflates to more than " + std::to_string(most_) + " bytes");
    out_.push_back(c);
  }
  void copy(int distance, int length) {
    if (static_cast<std::size_t>(distance) > out_.size()) throw InflateError("a match reaches back before the start");
    // The source may overlap what is being written, so bytes go one at a time: "ab" with distance
    // 2 and length 3 becomes "ababa".
    for (int i = 0; i < length; ++i) put(out_[out_.size() - static_cast<std::size_t>(distance)]);
  }
  std::string take() { return std::move(out_); }

 private:
  std::size_t most_;
  std::string out_;
};

void stored_block(Bits& bits, Output& out) {
  bits.to_byte();
  const auto header = bits.bytes(4);
  const auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<std::uint8_t>(header[i])); };
  // Both numbers are low byte first, and the second is the first with its bits inverted: length 5
  // comes as 05 00 FA FF.
  const unsigned length = byte(0) | byte(1) << 8;
  const unsigned check = byte(2) | byte(3) << 8;
  if ((length ^ 0xFFFFU) != check) throw InflateError("a stored block's length is damaged");
  for (const char c : bits.bytes(length)) out.put(c);
}

void coded_block(Bits& bits, Output& out, const Code& literals, const Code& distances) {
  for (;;) {
    const int symbol = literals.decode(bits);
    if (symbol < end_of_block) {
      out.put(static_cast<char>(symbol));
      continue;
    }
    if (symbol == end_of_block) return;
    const auto l = static_cast<std::size_t>(symbol - first_length_code);
    // Symbols 286 and 287 have codes in a fixed block but no entry in the tables.
    if (l >= length_base.size()) throw InflateError("a length code deflate does not have");
    // The order of reads is fixed by the format: length extra bits, distance code, distance extra
    // bits.
    const int length = length_base[l] + bits.take(length_extra[l]);
    const auto d = static_cast<std::size_t>(distances.decode(bits));
    if (d >= distance_base.size()) throw InflateError("a distance code deflate does not have");
    const int distance = distance_base[d] + bits.take(distance_extra[d]);
    out.copy(distance, length);
  }
}

void fixed_block(Bits& bits, Output& out) {
  std::array<std::uint8_t, literal_codes> lengths{};
  // The last two symbols must be counted although coded_block refuses them: the 9-bit codes start
  // after all the 8-bit ones, and would shift without them.
  for (std::size_t i = 0; i < lengths.size(); ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
  std::array<std::uint8_t, distance_codes> distance_lengths{};
  distance_lengths.fill(5);
  coded_block(bits, out, Code(lengths), Code(distance_lengths));
}

void dynamic_block(Bits& bits, Output& out) {
  const auto literal_count = static_cast<std::size_t>(bits.take(5) + first_length_code);
  const auto distance_count = static_cast<std::size_t>(bits.take(5) + 1);
  const auto length_count = static_cast<std::size_t>(bits.take(4) + 4);
  if (literal_count > 286 || distance_count > 30) throw InflateError("a block has more codes than deflate allows");
  std::array<std::uint8_t, code_length_codes> code_lengths{};
  for (std::size_t i = 0; i < length_count; ++i)
    code_lengths[length_order[i]] = static_cast<std::uint8_t>(bits.take(3));
  const Code length_code(code_lengths);
  // Literal and distance lengths form one run, since a repeat may cross from the first set into
  // the second.
  std::array<std::uint8_t, literal_codes + distance_codes> lengths{};
  const std::size_t total = literal_count + distance_count;
  for (std::size_t i = 0; i < total;) {
    const int symbol = length_code.decode(bits);
    if (symbol < 16) {
      lengths[i++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    std::uint8_t value = 0;
    int repeat = 0;
    // 16 repeats the previous length 3 to 6 times, 17 writes 3 to 10 zeros, 18 writes 11 to 138.
    if (symbol == 16) {
      if (i == 0) throw InflateError("a repeat with nothing before it");
      value = lengths[i - 1];
      repeat = 3 + bits.take(2);
    } else if (symbol == 17) {
      repeat = 3 + bits.take(3);
    } else {
      repeat = 11 + bits.take(7);
    }
    if (i + static_cast<std::size_t>(repeat) > total) throw InflateError("code lengths run past their count");
    for (int r = 0; r < repeat; ++r) lengths[i++] = value;
  }
  // The end code is the only way out of coded_block short of an error.
  if (lengths[end_of_block] == 0) throw InflateError("a block without an end code");
  const auto all = std::span(lengths);
  coded_block(bits, out, Code(all.first(literal_count)), Code(all.subspan(literal_count, distance_count)));
}

}  // namespace

std::string inflate_raw(std::string_view in, std::size_t most) {
  Bits bits(in);
  Output out(most);
  for (bool last = false; !last;) {
    last = bits.take(1) == 1;
    switch (bits.take(2)) {
      case 0: stored_block(bits, out); break;
      case 1: fixed_block(bits, out); break;
      case 2: dynamic_block(bits, out); break;
      default: throw InflateError("a block of a kind deflate does not have");
    }
  }
  // Leftover bits of the last byte are ignored, but a further whole byte is an error.
  bits.to_byte();
  if (!bits.at_end()) throw InflateError("bytes follow the end of the stream");
  return out.take();
}

}  // namespace platform::journal
