/*
 * Checks the PNG encoder with a decoder written here, so a mistake in the encoder is not hidden by
 * sharing its code. decode walks the chunks, joins the image data and hands it to Inflater, then
 * turns the inflated rows into packed pixels. The tests compare those pixels with the ones they
 * started from. Broken structure shows up as failed expectations or, in the inflater and the
 * bounds-checked reads, as exceptions.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/render.h"
#include "support/test_support.h"
#include "tools/replay/replay_core_png.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t be32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b.at(at)) << 24 | static_cast<std::uint32_t>(b.at(at + 1)) << 16 |
         static_cast<std::uint32_t>(b.at(at + 2)) << 8 | b.at(at + 3);
}

// Works bit by bit, without a table. The subtraction makes a mask of all ones when the low bit is
// set and zero otherwise, so the polynomial is applied only when a one is shifted out.
std::uint32_t bitwise_crc32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A small inflater for the block kinds a simple encoder writes: stored and fixed Huffman.
class Inflater {
 public:
  // Keeps a reference, so the bytes must outlive the Inflater.
  explicit Inflater(const Bytes& in) : in_(in) {}
  Bytes run() {
    Bytes out;
    bool last = false;
    while (!last) {
      last = bits(1) == 1;
      const unsigned type = bits(2);
      if (type == 0) {
        // A stored block's length starts on a byte boundary: after a 3-bit header at the start,
        // position 3 becomes 8, while a position already at 8 stays there.
        bit_ = (bit_ + 7) / 8 * 8;
        const unsigned len = bits(16);
        const unsigned nlen = bits(16);
        // The second length is the first with its bits flipped, so 5 is paired with 0xFFFA.
        if ((len ^ 0xFFFF) != nlen) throw std::runtime_error("bad stored block");
        for (unsigned i = 0; i < len; ++i) out.push_back(static_cast<std::uint8_t>(bits(8)));
      } else if (type == 1) {
        fixed_block(out);
      } else {
        throw std::runtime_error("unexpected block type");
      }
    }
    // A partly read last byte counts as used, so this is the offset of the checksum that follows
    // the deflate data.
    used_ = (bit_ + 7) / 8;
    return out;
  }
  std::size_t bytes_used() const { return used_; }

 private:
  // Plain numbers come lowest bit first. Asking for 0 bits gives 0, and running off the end throws
  // from at().
  unsigned bits(int n) {
    unsigned v = 0;
    for (int i = 0; i < n; ++i, ++bit_) v |= static_cast<unsigned>((in_.at(bit_ / 8) >> (bit_ % 8)) & 1) << i;
    return v;
  }
  // Huffman codes come highest bit first, the reverse of bits().
  unsigned code_bits(int n) {
    unsigned v = 0;
    for (int i = 0; i < n; ++i, ++bit_) v = v << 1 | ((in_.at(bit_ / 8) >> (bit_ % 8)) & 1);
    return v;
  }
  // Reads 7 bits and lengthens the code only when it is not yet complete. For 'A' the first 7 bits
  // are 0x38, above 0x17; one more bit makes 0x71, and 0x71 - 0x30 is 65.
  unsigned literal_length() {
    unsigned c = code_bits(7);
    if (c <= 0x17) return c + 256;
    c = c << 1 | code_bits(1);
    if (c >= 0x30 && c <= 0xBF) return c - 0x30;
    if (c >= 0xC0 && c <= 0xC7) return c - 0xC0 + 280;
    c = c << 1 | code_bits(1);
    if (c >= 0x190 && c <= 0x1FF) return c - 0x190 + 144;
    throw std::runtime_error("bad literal code");
  }
  void fixed_block(Bytes& out) {
    static const unsigned lbase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int lextra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static const unsigned dbase[] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                     33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                     1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static const int dextra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    for (;;) {
      const unsigned sym = literal_length();
      if (sym < 256) {
        out.push_back(static_cast<std::uint8_t>(sym));
      } else if (sym == 256) {
        return;
      } else {
        const unsigned li = sym - 257;
        // Symbols 286 and 287 have codes in the fixed table but stand for no length.
        if (li >= 29) throw std::runtime_error("bad length code");
        // Symbol 266 gives index 9: base 13 plus one extra bit, so a length of 13 or 14.
        const unsigned length = lbase[li] + bits(lextra[li]);
        const unsigned di = code_bits(5);
        if (di >= 30) throw std::runtime_error("bad distance code");
        const unsigned distance = dbase[di] + bits(dextra[di]);
        if (distance > out.size()) throw std::runtime_error("distance before the start");
        // Copies byte by byte because the source may overlap what is being written: distance 1 and
        // length 5 repeat the last byte five times. The index moves on as out grows.
        for (unsigned i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
      }
    }
  }
  const Bytes& in_;
  std::size_t bit_ = 0;
  std::size_t used_ = 0;
};

// Pixels are 0xRRGGBB, row by row from the top.
struct DecodedPng {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> rgb;
};

// Checks the file's structure on the way: signature, chunk CRCs, IHDR fields, zlib header and
// Adler-32, one filter byte a row.
DecodedPng decode(const Bytes& png) {
  DecodedPng d;
  const Bytes signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  EXPECT_EQ(Bytes(png.begin(), png.begin() + 8), signature);
  std::size_t at = 8;
  Bytes idat;
  std::vector<std::string> types;
  while (at < png.size()) {
    const std::uint32_t length = be32(png, at);
    const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           png.begin() + static_cast<std::ptrdiff_t>(at + 8));
    types.push_back(type);
    // The CRC covers the type and the data but not the length field.
    EXPECT_EQ(be32(png, at + 8 + length), bitwise_crc32(png.data() + at + 4, length + 4)) << type;
    if (type == "IHDR") {
      EXPECT_EQ(length, 13u);
      d.width = be32(png, at + 8);
      d.height = be32(png, at + 12);
      EXPECT_EQ(png[at + 16], 8);  // bit depth
      EXPECT_EQ(png[at + 17], 2);  // RGB
      EXPECT_EQ(png[at + 18], 0);
      EXPECT_EQ(png[at + 19], 0);
      EXPECT_EQ(png[at + 20], 0);
    } else if (type == "IDAT") {
      // The compressed stream may be split over several IDAT chunks, so it is joined before
      // inflating.
      idat.insert(idat.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                  png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    }
    // Length, type and CRC take 4 bytes each around the data.
    at += 12 + length;
  }
  EXPECT_EQ(at, png.size());
  EXPECT_EQ(types.front(), "IHDR");
  EXPECT_EQ(types.back(), "IEND");
  // Two header bytes and four of Adler-32 are the least a zlib stream needs; the reads below rely
  // on it.
  if (idat.size() < 6) {
    ADD_FAILURE() << "no image data";
    return d;
  }
  EXPECT_EQ(idat[0] & 0x0F, 8);  // deflate
  // The two header bytes, read as one big-endian number, must divide by 31: 0x78 0x01 is 30721, or
  // 31 * 991.
  EXPECT_EQ((idat[0] * 256 + idat[1]) % 31, 0);
  const Bytes body(idat.begin() + 2, idat.end());
  Inflater inflater(body);
  const Bytes raw = inflater.run();
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const auto byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  EXPECT_EQ(be32(body, inflater.bytes_used()), b << 16 | a);
  EXPECT_EQ(raw.size(), d.height * (1 + 3 * d.width));
  // The size is tested again because a failed EXPECT carries on, and a short buffer would be read
  // past its end.
  for (std::uint32_t y = 0; y < d.height && raw.size() == d.height * (1 + 3 * d.width); ++y) {
    const std::size_t row = y * (1 + 3 * d.width);
    // Filter 0 leaves the samples as they are, so they can be read without undoing a prediction.
    EXPECT_EQ(raw[row], 0);
    for (std::uint32_t x = 0; x < d.width; ++x) {
      const std::size_t p = row + 1 + 3 * x;
      d.rgb.push_back(static_cast<std::uint32_t>(raw[p]) << 16 | static_cast<std::uint32_t>(raw[p + 1]) << 8 |
                      raw[p + 2]);
    }
  }
  return d;
}

TEST(ReplayPng, RoundTripsAPictureOfRunsAndNoise) {
  const int w = 301;
  const int h = 7;
  std::vector<std::uint32_t> rgb(static_cast<std::size_t>(w * h));
  std::uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Unsigned wrap-around makes the same noise on every run.
      seed = seed * 1103515245u + 12345u;
      std::uint32_t p = 0x5555FF;                                           // flat runs
      if (x % 50 > 40) p = seed >> 8 & 0xFFFFFF;                            // noise: literals
      // The mask matters at the right edge, where 300 * 0x010203 exceeds 24 bits.
      if (y == 3) p = static_cast<std::uint32_t>(x * 0x010203) & 0xFFFFFF;  // a gradient
      rgb[static_cast<std::size_t>(y * w + x)] = p;
    }
  }
  const auto png = tools::encode_png(w, h, rgb);
  const auto d = decode(png);
  EXPECT_EQ(d.width, static_cast<std::uint32_t>(w));
  EXPECT_EQ(d.height, static_cast<std::uint32_t>(h));
  EXPECT_TRUE(d.rgb == rgb);
  // Eight rows would need 2408 pixels and rgb holds 2107.
  EXPECT_THROW(tools::encode_png(w, h + 1, rgb), std::invalid_argument);
}

TEST(ReplayPng, ScreenPictureAtNativeSize) {
  auto frame = std::make_unique<platform::Frame>();
  frame->mode = 1;
  frame->palette = {9, 10, 12, 14};
  // Runs of seven pixels in four colours repeat every 28, which does not divide 320, so the
  // pattern shifts from row to row. Only the top 100 rows are set.
  for (std::size_t i = 0; i < 320 * 100; ++i) frame->pixels[i] = static_cast<std::uint8_t>(i / 7 % 4);
  test_support::ScratchDir dir;
  tools::write_png(dir.path() / "shot.png", *frame);
  const std::string file = test_support::read_file(dir.path() / "shot.png");
  const auto d = decode(Bytes(file.begin(), file.end()));
  std::vector<std::uint32_t> expected(320 * 200);
  platform::render_rgb(*frame, true, expected);
  EXPECT_EQ(d.width, 320u);
  EXPECT_EQ(d.height, 200u);
  EXPECT_TRUE(d.rgb == expected);
  // Unpacked, the rows take 200 * 961 = 192200 bytes, so stored blocks alone would fail this.
  EXPECT_LT(file.size(), 20000u);  // flat pictures pack well
}

}  // namespace
