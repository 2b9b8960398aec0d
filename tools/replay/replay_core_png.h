#pragma once
// Pictures of the screen as PNG files.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/frame.h"

namespace tools {

// An 8-bit RGB PNG of `rgb` (0xRRGGBB, row by row).
std::vector<std::uint8_t> encode_png(int width, int height, std::span<const std::uint32_t> rgb);
// The picture at one pixel per dot, blinking text shown. Throws std::runtime_error.
void write_png(const std::filesystem::path& path, const platform::Frame& frame);

}  // namespace tools
