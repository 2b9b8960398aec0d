/*
 * Lays frames out in a grid and writes it as one PNG. The atlas starts filled with the gap colour,
 * so only tile pixels are copied in and unused places in the last row stay dark. Encoding finishes
 * in memory before the output file is opened and truncated.
 */
#include "tools/holecheck/hole_atlas.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "platform/render.h"
#include "tools/replay/replay_core_png.h"
#include "tools/replay/small_file.h"

namespace tools::hole_check {

namespace {

constexpr int tile_width = 320;  // the course screen's graphics mode
constexpr int tile_height = platform::frame_height;
constexpr std::uint32_t gap_rgb = 0x202020;

int columns_for(std::size_t tiles) { return static_cast<int>(std::min<std::size_t>(tiles, atlas_columns)); }

// Rounds up: 7 tiles give (7 + 5) / 6 = 2 rows, and none give 0.
int rows_for(std::size_t tiles) { return static_cast<int>((tiles + atlas_columns - 1) / atlas_columns); }

}  // namespace

// Each tile brings one gap and the far edge one more: 18 tiles are 6 * 324 + 4 = 1948 pixels wide.
AtlasSize atlas_size(std::size_t tiles) {
  return {columns_for(tiles) * (tile_width + atlas_gap) + atlas_gap,
          rows_for(tiles) * (tile_height + atlas_gap) + atlas_gap};
}

void write_atlas(const std::filesystem::path& path, std::span<const platform::Frame> tiles) {
  const AtlasSize size = atlas_size(tiles.size());
  std::vector<std::uint32_t> atlas(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height),
                                   gap_rgb);
  std::vector<std::uint32_t> tile;
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const platform::Frame& frame = tiles[i];
    const int width = frame.native_width();
    tile.assign(static_cast<std::size_t>(width * tile_height), 0);
    platform::render_rgb(frame, true, tile);
    // Tile 7 falls in column 1 of row 1, so its left edge is 324 + 4 = 328.
    const int left = static_cast<int>(i % atlas_columns) * (tile_width + atlas_gap) + atlas_gap;
    const int top = static_cast<int>(i / atlas_columns) * (tile_height + atlas_gap) + atlas_gap;
    for (int y = 0; y < tile_height; ++y) {
      const auto from = tile.begin() + static_cast<std::ptrdiff_t>(y * width);
      // Source rows step by the frame's own width; a wider frame is cut at 320, a narrower one
      // leaves gap colour on its right.
      std::copy(from, from + std::min(width, tile_width),
                atlas.begin() + static_cast<std::ptrdiff_t>((top + y) * size.width + left));
    }
  }
  const std::vector<std::uint8_t> png = encode_png(size.width, size.height, atlas);
  check_output_file(path);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // A failed open or write leaves the stream failed, so this one test after the flush covers them
  // all.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace tools::hole_check
