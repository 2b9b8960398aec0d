// The speaker's timeline rendered offline into a WAV file, through the same synthesiser the
// window plays it with.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "platform/speaker.h"
#include "tools/replay_core.h"

namespace tools {
namespace {

// Renders a list of tones to 16-bit mono samples and writes them as a WAV file. The tones are
// sorted by start, the length is fixed from the latest end, and one synthesiser then renders the
// timeline chunk by chunk. The samples are gathered in memory because the header, written first,
// holds their size.
constexpr int wav_rate = 44100;
constexpr std::uint16_t pcm_format = 1;
constexpr std::uint16_t channels = 1;
constexpr std::uint16_t bits_per_sample = 16;
constexpr std::size_t chunk_samples = 4096;
// Let the speaker's filters ring out after the last tone.
constexpr platform::Counts tail = platform::timer_hz / 20;

// Lowest byte first, whatever the host's byte order: 44100 (0xAC44) in 4 bytes becomes 44 AC 00
// 00.
void put_le(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

void write_wav(const std::filesystem::path& path, std::span<const platform::ToneEntry> tones,
               platform::Counts end) {
  std::vector<platform::ToneEntry> entries(tones.begin(), tones.end());
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.start < b.start; });
  // A negative `end` counts as 0; with no tones either, the file is a header with no samples.
  platform::Counts last = std::max<platform::Counts>(end, 0);
  for (const auto& e : entries) last = std::max(last, e.start + e.length + tail);
  // Rounds up, so a last partial sample is kept.
  const auto total = static_cast<std::int64_t>(
      (static_cast<long double>(last) * wav_rate + platform::timer_hz - 1) / platform::timer_hz);

  std::string data;
  data.reserve(static_cast<std::size_t>(total) * 2);
  platform::SpeakerSynth synth(wav_rate);
  std::vector<float> buffer(chunk_samples);
  std::size_t first_entry = 0;
  for (std::int64_t first = 0; first < total; first += static_cast<std::int64_t>(chunk_samples)) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(total - first, static_cast<std::int64_t>(chunk_samples)));
    // Entries that ended before this chunk no longer shape it.
    const platform::Counts chunk_start = first * platform::timer_hz / wav_rate;
    // Stops at the first entry that still reaches the chunk; entries behind a long one stay in,
    // even if they have ended.
    while (first_entry < entries.size() &&
           entries[first_entry].start + entries[first_entry].length + tail < chunk_start) {
      ++first_entry;
    }
    const std::span<float> out(buffer.data(), n);
    synth.render(std::span<const platform::ToneEntry>(entries).subspan(first_entry), first, out);
    for (const float s : out) {
      // Clamping first keeps the result within -32767 to 32767, so the 16-bit cast cannot wrap;
      // 0.5 gives 16384.
      const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
      put_le(data, static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(v))), 2);
    }
  }

  std::string file = "RIFF";
  // 36 is the header after this field: 4 for "WAVE", 24 for the format chunk, 8 for the data
  // chunk's head.
  put_le(file, static_cast<std::uint32_t>(36 + data.size()), 4);
  file += "WAVEfmt ";
  put_le(file, 16, 4);
  put_le(file, pcm_format, 2);
  put_le(file, channels, 2);
  put_le(file, wav_rate, 4);
  put_le(file, wav_rate * channels * bits_per_sample / 8, 4);
  put_le(file, channels * bits_per_sample / 8, 2);
  put_le(file, bits_per_sample, 2);
  file += "data";
  put_le(file, static_cast<std::uint32_t>(data.size()), 4);
  file += data;
  std::ofstream out(path, std::ios::binary);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  // This one check also catches a failed open or write, since the stream stays in its failed
  // state.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace tools
