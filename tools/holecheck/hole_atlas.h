#pragma once
// One PNG of many hole pictures: the tiles in rows, a dark gap round each.
#include <cstddef>
#include <filesystem>
#include <span>

#include "platform/frame.h"

namespace tools::hole_check {

inline constexpr int atlas_columns = 6;  // a course of 18 holes makes three rows
inline constexpr int atlas_gap = 4;      // pixels between tiles and round the edge

struct AtlasSize {
  int width = 0;
  int height = 0;
};

// The size of an atlas of `tiles` pictures of the course screen (320 x 200 each).
AtlasSize atlas_size(std::size_t tiles);

// Writes the pictures, row by row, at one pixel per dot as the monitor showed them. Throws
// std::runtime_error when the file cannot be written.
void write_atlas(const std::filesystem::path& path, std::span<const platform::Frame> tiles);

}  // namespace tools::hole_check
