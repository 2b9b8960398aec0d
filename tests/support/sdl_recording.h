#pragma once
// Reading what the audio device was given, as SDL's disk driver records it (float samples), and
// waiting for the tests of the window back end.
#include <chrono>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/window/sdl_platform.h"

namespace sdl_test {

// Long enough for anything the back end does on a host with every core busy; a test that waits
// this long has found a fault.
constexpr auto generous_wait = std::chrono::seconds(10);
// A wait that should end as soon as its event comes ends within this, however busy the host.
constexpr auto prompt_return = std::chrono::seconds(3);

constexpr int recorded_rate = 48000;

// Where the recorded sound is louder than a whisper: [first, last] sample of each stretch, at
// 48 kHz. Quiet gaps shorter than a few ms (a wave's own zero crossings) do not split a stretch.
inline std::vector<std::pair<std::size_t, std::size_t>> loud_stretches(const std::vector<float>& s) {
  constexpr float level = 0.02f;
  constexpr std::size_t bridge = 48 * 4;  // 4 ms
  std::vector<std::pair<std::size_t, std::size_t>> stretches;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (std::fabs(s[i]) < level) continue;
    if (!stretches.empty() && i - stretches.back().second <= bridge) {
      stretches.back().second = i;
    } else {
      stretches.emplace_back(i, i);
    }
  }
  return stretches;
}

// Keeps the back end running until the recording in `file` holds the sound up to `t` on its
// clock. The audio thread writes the file at its own pace, which a busy host slows down, and the
// device starts after the clock does, so a recording of `t` worth of samples reaches at least
// that far. False if it has not after a generous time.
inline bool recorded_through(platform::SdlPlatform& p, const std::filesystem::path& file, platform::Counts t) {
  const auto samples = platform::ns_from_counts(t) * recorded_rate / 1'000'000'000;
  const auto bytes = static_cast<std::uintmax_t>(samples) * sizeof(float);
  const auto give_up = std::chrono::steady_clock::now() + generous_wait;
  for (;;) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (!error && size >= bytes) return true;
    if (std::chrono::steady_clock::now() > give_up) return false;
    p.sleep_until(p.now() + platform::counts_from_ms(5));
  }
}

}  // namespace sdl_test
