#pragma once
// The PC speaker as a synthesiser: renders the tone timeline into audio samples. The window's
// audio callback and the offline renderer use the same code, so both give the same samples.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/platform.h"

namespace platform {

class SpeakerSynth {
 public:
  explicit SpeakerSynth(int sample_rate);

  // Renders samples [first_sample, first_sample + out.size()) of the timeline, sample n lying at
  // time n / sample_rate seconds after count 0. Calls must come in increasing, adjacent order.
  // `entries` holds the timeline's entries in start order (entries ending before the first
  // sample may be left out).
  void render(std::span<const ToneEntry> entries, std::int64_t first_sample, std::span<float> out);

  int sample_rate() const { return rate_; }

 private:
  int rate_;
  // Filter and oscillator state, kept between calls so buffer boundaries make no difference.
  double phase_ = 0.0;
  double highpass_state_ = 0.0;
  double highpass_prev_in_ = 0.0;
  double lowpass_state_ = 0.0;
  double level_ = 0.0;
  std::vector<float> pending_;  // band-limited step residue carried into the next buffer
};

}  // namespace platform
