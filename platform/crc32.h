#pragma once
// The CRC-32 of zlib and PNG (polynomial 0xEDB88320), for the checksums of the journal's hole
// files and the chunks of replay's pictures.
#include <cstdint>
#include <span>
#include <string_view>

namespace platform {

// The checksum of `data`, or of `data` following bytes whose checksum was `crc`.
std::uint32_t crc32(std::span<const std::uint8_t> data, std::uint32_t crc = 0);
std::uint32_t crc32(std::string_view text, std::uint32_t crc = 0);

}  // namespace platform
