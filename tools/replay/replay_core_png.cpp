// PNG pictures of the screen: a zlib stream of one fixed-Huffman deflate block with a simple
// LZ77 match search, which packs the flat colours of these pictures well.
#include "tools/replay/replay_core_png.h"

#include <array>
#include <fstream>
#include <stdexcept>

#include "platform/crc32.h"
#include "platform/render.h"
#include "tools/replay/small_file.h"

namespace tools {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::array<std::uint8_t, 8> png_signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint8_t bit_depth = 8;
constexpr std::uint8_t colour_type_rgb = 2;
constexpr std::uint8_t filter_none = 0;

// Deflate codes match lengths of 3 to 258 and distances up to 32768, and the tables below cover
// just those ranges.
constexpr std::size_t min_match = 3;
constexpr std::size_t max_match = 258;
constexpr std::size_t window = 32768;
constexpr int hash_bits = 15;
// Limits the earlier positions tried at each step. Changing it trades time against size, but the
// stream stays valid.
constexpr int max_chain = 48;

// Entry l belongs to symbol 257 + l, and the extra bits hold the distance above the base. Length
// 20 takes base 19, entry 12, so symbol 269 with value 1 in 2 extra bits.
constexpr std::array<std::uint16_t, 29> length_base = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> length_extra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Read the same way: distance 100 takes base 97, entry 13, with value 3 in 5 extra bits.
constexpr std::array<std::uint16_t, 30> distance_base = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                         33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> distance_extra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

using platform::crc32;

std::uint32_t adler32(std::span<const std::uint8_t> data) {
  constexpr std::uint32_t mod = 65521;
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  // Reducing at each byte keeps both sums below 65521, so each fits its 16-bit half of the result.
  // The single byte 5 gives a = 6 and b = 6, hence 0x00060006.
  for (const auto byte : data) {
    a = (a + byte) % mod;
    b = (b + a) % mod;
  }
  return b << 16 | a;
}

class BitWriter {
 public:
  explicit BitWriter(Bytes& out) : out_(out) {}
  // Extra bits and header fields: least significant bit first.
  void bits(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) put((value >> i) & 1u);
  }
  // Huffman codes: most significant bit first.
  void code(std::uint32_t value, int length) {
    for (int i = length - 1; i >= 0; --i) put((value >> i) & 1u);
  }
  // Pads a part-filled byte with zero bits at the top and does nothing on a byte boundary. The
  // caller must flush before appending whole bytes to the same buffer.
  void flush() {
    if (used_ != 0) out_.push_back(current_);
    current_ = 0;
    used_ = 0;
  }

 private:
  void put(std::uint32_t bit) {
    current_ = static_cast<std::uint8_t>(current_ | bit << used_);
    if (++used_ == 8) flush();
  }
  Bytes& out_;
  std::uint8_t current_ = 0;
  int used_ = 0;
};

// The fixed literal/length code of deflate.
void literal_length(BitWriter& w, unsigned symbol) {
  // Four ranges with codes of 8, 9, 7 and 8 bits. The end mark 256 becomes seven zero bits, and
  // literal 144 becomes 0x190 in nine.
  if (symbol < 144) {
    w.code(0x30 + symbol, 8);
  } else if (symbol < 256) {
    w.code(0x190 + symbol - 144, 9);
  } else if (symbol < 280) {
    w.code(symbol - 256, 7);
  } else {
    w.code(0xC0 + symbol - 280, 8);
  }
}

void match(BitWriter& w, std::size_t length, std::size_t distance) {
  // Walks down to the largest base not above the length. The length must be at least 3 and the
  // distance at least 1, or the index would run below entry 0.
  std::size_t l = length_base.size() - 1;
  while (length_base[l] > length) --l;
  literal_length(w, 257 + static_cast<unsigned>(l));
  w.bits(static_cast<std::uint32_t>(length - length_base[l]), length_extra[l]);
  std::size_t d = distance_base.size() - 1;
  while (distance_base[d] > distance) --d;
  w.code(static_cast<std::uint32_t>(d), 5);
  w.bits(static_cast<std::uint32_t>(distance - distance_base[d]), distance_extra[d]);
}

// Reads three bytes, so the caller must have that many left. Different triples can share a hash,
// which is why candidates are compared byte by byte.
std::uint32_t hash3(const std::uint8_t* p) {
  const std::uint32_t v = static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
  return (v * 2654435761u) >> (32 - hash_bits);
}

Bytes zlib_compress(std::span<const std::uint8_t> data) {
  Bytes out = {0x78, 0x01};  // deflate, 32 KiB window, no dictionary
  BitWriter w(out);
  w.bits(1, 1);  // the final block
  w.bits(1, 2);  // fixed Huffman codes
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  // head holds the newest position for each hash and previous links each position to the one
  // before it, so a chain runs from nearest to farthest.
  std::vector<std::size_t> head(std::size_t{1} << hash_bits, none);
  std::vector<std::size_t> previous(data.size(), none);
  const auto insert = [&](std::size_t pos) {
    if (pos + min_match > data.size()) return;
    const auto h = hash3(data.data() + pos);
    previous[pos] = head[h];
    head[h] = pos;
  };
  std::size_t pos = 0;
  while (pos < data.size()) {
    std::size_t best_length = 0;
    std::size_t best_distance = 0;
    if (pos + min_match <= data.size()) {
      // A match may overlap the bytes it produces: in a run of one colour value, distance 1 can
      // still give length 258.
      const std::size_t longest = std::min(max_match, data.size() - pos);
      std::size_t candidate = head[hash3(data.data() + pos)];
      // Distances only grow along a chain, so the first candidate outside the window ends the
      // search.
      for (int chain = 0; chain < max_chain && candidate != none && pos - candidate <= window; ++chain) {
        std::size_t n = 0;
        while (n < longest && data[candidate + n] == data[pos + n]) ++n;
        // Strictly greater, so among equal lengths the nearest candidate wins, which never needs
        // more distance bits.
        if (n > best_length) {
          best_length = n;
          best_distance = pos - candidate;
          if (n == longest) break;
        }
        candidate = previous[candidate];
      }
    }
    // A hash collision can leave a best length of 1 or 2, which deflate cannot code, so that byte
    // goes out as a literal.
    if (best_length >= min_match) {
      match(w, best_length, best_distance);
      // Every position covered is entered, so later matches can start inside this one. Entering
      // them after the search keeps a position from finding itself.
      for (std::size_t i = 0; i < best_length; ++i) insert(pos + i);
      pos += best_length;
    } else {
      literal_length(w, data[pos]);
      insert(pos);
      ++pos;
    }
  }
  literal_length(w, 256);  // end of block
  w.flush();
  // The checksum is of the uncompressed data and follows high byte first, on the byte boundary the
  // flush made.
  const std::uint32_t check = adler32(data);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(check >> shift));
  return out;
}

void put_u32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void chunk(Bytes& out, const char (&type)[5], std::span<const std::uint8_t> data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  // The length counts the data alone, but the CRC covers type and data, so its start is marked
  // after the length is written.
  const std::size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_u32(out, crc32(std::span<const std::uint8_t>(out).subspan(type_at)));
}

}  // namespace

std::vector<std::uint8_t> encode_png(int width, int height, std::span<const std::uint32_t> rgb) {
  // Surplus pixels are accepted and ignored; too few would be read past the end.
  if (width <= 0 || height <= 0 || rgb.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    throw std::invalid_argument("encode_png: picture size does not match its pixels");
  }
  Bytes raw;
  // Each row is one filter byte and three bytes a pixel: 961 bytes for a width of 320.
  raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * static_cast<std::size_t>(width)));
  for (int y = 0; y < height; ++y) {
    raw.push_back(filter_none);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p =
          rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
      raw.push_back(static_cast<std::uint8_t>(p >> 16));
      raw.push_back(static_cast<std::uint8_t>(p >> 8));
      raw.push_back(static_cast<std::uint8_t>(p));
    }
  }
  Bytes header;
  put_u32(header, static_cast<std::uint32_t>(width));
  put_u32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {bit_depth, colour_type_rgb, 0, 0, 0});  // deflate, adaptive filter, no interlace

  Bytes png(png_signature.begin(), png_signature.end());
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", zlib_compress(raw));
  chunk(png, "IEND", {});
  return png;
}

void write_png(const std::filesystem::path& path, const platform::Frame& frame) {
  const int width = frame.native_width();
  std::vector<std::uint32_t> rgb(static_cast<std::size_t>(width * platform::frame_height));
  platform::render_rgb(frame, true, rgb);
  const Bytes png = encode_png(width, platform::frame_height, rgb);
  // Comes before the stream is opened, because opening it empties an existing file.
  check_output_file(path);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace tools
