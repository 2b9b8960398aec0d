// The speaker's timeline rendered offline into a WAV file, through the same synthesiser the
// window plays it with.
#include "tools/replay/replay_core_wav.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "platform/speaker.h"
#include "tools/replay/small_file.h"

namespace tools {
namespace {

constexpr int wav_rate = 44100;
constexpr std::uint16_t pcm_format = 1;
constexpr std::uint16_t channels = 1;
constexpr std::uint16_t bits_per_sample = 16;
constexpr std::size_t chunk_samples = 4096;
// Let the speaker's filters ring out after the last tone.
constexpr platform::Counts tail = platform::timer_hz / 20;

constexpr std::uint32_t bytes_per_sample = channels * bits_per_sample / 8;
constexpr std::uint32_t header_bytes = 44;
// The RIFF sizes are 32-bit: the data must leave room for the header's 36 bytes after "RIFF".
constexpr std::int64_t most_samples = (std::int64_t{0xFFFFFFFF} - (header_bytes - 8)) / bytes_per_sample;

void put_le(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string header(std::uint32_t data_bytes) {
  std::string h = "RIFF";
  put_le(h, header_bytes - 8 + data_bytes, 4);
  h += "WAVEfmt ";
  put_le(h, 16, 4);
  put_le(h, pcm_format, 2);
  put_le(h, channels, 2);
  put_le(h, wav_rate, 4);
  put_le(h, wav_rate * bytes_per_sample, 4);
  put_le(h, bytes_per_sample, 2);
  put_le(h, bits_per_sample, 2);
  h += "data";
  put_le(h, data_bytes, 4);
  return h;
}

// The output file; removed again unless it was written to the end.
class WavFile {
 public:
  // A FIFO or a device named as the WAV file is refused before anything waits on it.
  explicit WavFile(const std::filesystem::path& path)
      : path_(path), out_((check_output_file(path), path), std::ios::binary | std::ios::trunc) {
    if (!out_) fail();
  }
  ~WavFile() {
    if (!done_) {
      out_.close();
      std::error_code ignored;
      std::filesystem::remove(path_, ignored);
    }
  }
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;

  void write(const std::string& bytes) {
    if (!out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) fail();
  }
  void finish() {
    out_.close();
    if (!out_) fail();
    done_ = true;
  }

 private:
  [[noreturn]] void fail() const { throw std::runtime_error("cannot write " + path_.string()); }

  std::filesystem::path path_;
  std::ofstream out_;
  bool done_ = false;
};

}  // namespace

void write_wav(const std::filesystem::path& path, std::span<const platform::ToneEntry> tones, platform::Counts end) {
  std::vector<platform::ToneEntry> entries(tones.begin(), tones.end());
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
  platform::Counts last = std::max<platform::Counts>(end, 0);
  for (const auto& e : entries) last = std::max(last, e.start + e.length + tail);
  const auto total = static_cast<std::int64_t>((static_cast<long double>(last) * wav_rate + platform::timer_hz - 1) /
                                               platform::timer_hz);
  if (total > most_samples) {
    throw std::runtime_error("cannot write " + path.string() + ": the sound is too long for a WAV file");
  }

  // The length is known before the first sample, so the header goes first and the samples
  // follow chunk by chunk: the render never has to fit in memory.
  WavFile file(path);
  file.write(header(static_cast<std::uint32_t>(total * bytes_per_sample)));
  platform::SpeakerSynth synth(wav_rate);
  std::vector<float> buffer(chunk_samples);
  std::string data;
  data.reserve(chunk_samples * bytes_per_sample);
  std::size_t first_entry = 0;
  for (std::int64_t first = 0; first < total; first += static_cast<std::int64_t>(chunk_samples)) {
    const auto n =
        static_cast<std::size_t>(std::min<std::int64_t>(total - first, static_cast<std::int64_t>(chunk_samples)));
    // Entries that ended before this chunk no longer shape it.
    const platform::Counts chunk_start = first * platform::timer_hz / wav_rate;
    while (first_entry < entries.size() &&
           entries[first_entry].start + entries[first_entry].length + tail < chunk_start) {
      ++first_entry;
    }
    const std::span<float> out(buffer.data(), n);
    synth.render(std::span<const platform::ToneEntry>(entries).subspan(first_entry), first, out);
    data.clear();
    for (const float s : out) {
      const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
      put_le(data, static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(v))), 2);
    }
    file.write(data);
  }
  file.finish();
}

}  // namespace tools
