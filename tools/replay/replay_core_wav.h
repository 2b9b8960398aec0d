#pragma once
// The speaker's sound of a run as a WAV file.
#include <filesystem>
#include <span>

#include "platform/platform.h"

namespace tools {

// The speaker's timeline from count 0 to `end` (longer if a tone sounds past it), as 16-bit
// mono PCM at 44100 Hz. Throws std::runtime_error.
void write_wav(const std::filesystem::path& path, std::span<const platform::ToneEntry> tones, platform::Counts end);

}  // namespace tools
