// The screen as text, read off the adapter's memory, and the speaker's timeline as text.
#include "tools/replay/replay_core_screens.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

#include "platform/cp437.h"
#include "platform/font.h"

namespace tools {
namespace {

constexpr int cell_size = 8;
constexpr int text_stride = 80;

using GlyphKey = std::uint64_t;

GlyphKey key_of(const platform::Glyph& g) {
  GlyphKey k = 0;
  for (const auto row : g) k = k << 8 | row;
  return k;
}

// Glyph pictures back to characters. Where two characters look the same, the plain printable
// one is read (the games print only those in the graphics modes), then the upper half of the
// code page, then the control-code pictures; a blank cell reads as a space.
const std::unordered_map<GlyphKey, std::uint8_t>& glyph_lookup() {
  static const auto table = [] {
    std::unordered_map<GlyphKey, std::uint8_t> t;
    const auto add_range = [&t](int first, int last) {
      for (int c = first; c <= last; ++c) {
        t.emplace(key_of(platform::glyph(static_cast<std::uint8_t>(c))), static_cast<std::uint8_t>(c));
      }
    };
    add_range(32, 126);
    add_range(128, 255);
    add_range(1, 31);
    add_range(127, 127);
    return t;
  }();
  return table;
}

// A graphics cell as a character: exactly one glyph, drawn in one colour on colour 0.
std::uint8_t graphics_cell(const platform::Frame& frame, int row, int col) {
  const int pitch = frame.pixel_width();
  std::uint8_t colour = 0;
  GlyphKey key = 0;
  for (int y = 0; y < cell_size; ++y) {
    const auto* line = frame.pixels.data() + (row * cell_size + y) * pitch + col * cell_size;
    unsigned bits = 0;
    for (int x = 0; x < cell_size; ++x) {
      const std::uint8_t p = line[x];
      if (p == 0) continue;
      if (colour == 0) colour = p;
      if (p != colour) return ' ';
      bits |= 0x80u >> x;
    }
    key = key << 8 | bits;
  }
  const auto& lookup = glyph_lookup();
  const auto found = lookup.find(key);
  return found == lookup.end() ? static_cast<std::uint8_t>(' ') : found->second;
}

bool blank_byte(char c) {
  const auto b = static_cast<std::uint8_t>(c);
  return b == 0x00 || b == 0x20 || b == 0xFF;
}

int columns(const platform::Frame& frame) {
  return frame.mode == 0 ? std::clamp(frame.text_width, 1, text_stride) : frame.pixel_width() / cell_size;
}

}  // namespace

std::vector<std::string> screen_rows(const platform::Frame& frame) {
  const int width = columns(frame);
  std::vector<std::string> rows;
  rows.reserve(platform::text_rows);
  for (int row = 0; row < platform::text_rows; ++row) {
    std::string bytes;
    for (int col = 0; col < width; ++col) {
      bytes.push_back(static_cast<char>(frame.mode == 0
                                            ? frame.text[static_cast<std::size_t>((row * text_stride + col) * 2)]
                                            : graphics_cell(frame, row, col)));
    }
    while (!bytes.empty() && blank_byte(bytes.back())) bytes.pop_back();
    rows.push_back(platform::utf8_from_cp437(bytes));
  }
  return rows;
}

std::string screen_block(const std::string& label, platform::Counts at, const platform::Frame& frame) {
  std::string block = "--- " + label + " t=" + std::to_string(platform::ms_from_counts(at)) +
                      " mode=" + std::to_string(frame.mode) + " width=" + std::to_string(columns(frame)) + "\n";
  for (const auto& row : screen_rows(frame)) block += row + "\n";
  return block;
}

std::string tones_text(std::span<const platform::ToneEntry> tones) {
  const auto subticks = [](platform::Counts c) { return std::to_string(c / platform::counts_per_subtick); };
  std::string text;
  for (const auto& t : tones) {
    text += subticks(t.start) + " " + subticks(t.length) + " " + std::to_string(t.frequency) + "\n";
  }
  return text;
}

}  // namespace tools
