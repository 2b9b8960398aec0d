#pragma once
// The parts of the replay engine: the key script, the screen text read off a picture, the tone
// list, and the PNG and WAV writers.
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frame.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace tools {

struct Script {
  std::vector<platform::HeadlessPlatform::ScriptEvent> events;
  platform::Counts end = 0;  // the sum of the script's waits
  // Lines with keys typed at a moment when the type-ahead buffer is already filled by keys of
  // that same moment, in order.
  std::vector<std::size_t> lost_key_lines;
};

// A script line that cannot be read.
class ScriptError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Scripts are a few kilobytes; anything near this is not one.
inline constexpr std::size_t longest_script_bytes = std::size_t{1} << 20;

// The bytes of a small input file, `what` naming it in messages ("the script"). Refuses, with
// std::runtime_error, what is not a regular file (without blocking on a FIFO or a device) and
// a file of more than `most` bytes.
std::string read_small_file(const std::filesystem::path& path, std::size_t most, const std::string& what);

// Reads a key script. Throws ScriptError naming the line it cannot read.
Script parse_script(std::string_view text);
// One line about the keys the type-ahead buffer cannot take, or "" when there are none.
std::string lost_keys_warning(const Script& script);
// "HH:MM:SS.hh" (the hundredths may be left out). Throws std::invalid_argument.
platform::TimeOfDay parse_clock(std::string_view text);

// The 25 rows of the screen as UTF-8, trailing blanks cut. In the graphics modes a cell reads
// as a character only when its pixels are exactly that character's glyph in one colour on
// colour 0; anything else reads as a blank.
std::vector<std::string> screen_rows(const platform::Frame& frame);
// A block of screens.txt: "--- LABEL t=MS mode=M width=W", then the 25 rows.
std::string screen_block(const std::string& label, platform::Counts at, const platform::Frame& frame);
// tones.txt: "START LENGTH FREQUENCY" a line, times in sub-ticks.
std::string tones_text(std::span<const platform::ToneEntry> tones);

// An 8-bit RGB PNG of `rgb` (0xRRGGBB, row by row).
std::vector<std::uint8_t> encode_png(int width, int height, std::span<const std::uint32_t> rgb);
// The picture at one pixel per dot, blinking text shown. Throws std::runtime_error.
void write_png(const std::filesystem::path& path, const platform::Frame& frame);
// The speaker's timeline from count 0 to `end` (longer if a tone sounds past it), as 16-bit
// mono PCM at 44100 Hz. Throws std::runtime_error.
void write_wav(const std::filesystem::path& path, std::span<const platform::ToneEntry> tones,
               platform::Counts end);

}  // namespace tools
