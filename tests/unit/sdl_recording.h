#pragma once
// Reading what the audio device was given, as SDL's disk driver records it (float samples).
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace sdl_test {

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

}  // namespace sdl_test
