#pragma once
// The PC speaker as a synthesiser: renders the tone timeline into audio samples. The window's
// audio callback and the offline renderer use the same code, so both give the same samples.
#include <array>
#include <cstdint>
#include <span>

#include "platform/platform.h"

namespace platform {

class SpeakerSynth {
 public:
  explicit SpeakerSynth(int sample_rate);

  // Renders samples [first_sample, first_sample + out.size()) of the timeline, sample n lying at
  // time n / sample_rate seconds after count 0. Calls must come in increasing, adjacent order
  // (a call that does not follow on from the previous one starts the synthesiser afresh).
  // `entries` holds the timeline's entries in start order (entries ending before the first
  // sample may be left out).
  void render(std::span<const ToneEntry> entries, std::int64_t first_sample, std::span<float> out);

  int sample_rate() const { return rate_; }

  // The frequency the speaker really sounds for a request of `frequency` Hz: the timer is
  // programmed with the whole divisor 1193180 / frequency. 0 for a rest or a divisor of 0.
  static double sounding_frequency(int frequency);
  // Whether a tone of `frequency` Hz is heard at all at this output rate.
  bool audible(int frequency) const;

 private:
  // Half the width of the band-limited step, in output samples: the oscillator runs this far
  // ahead of the output so that an edge can shape the samples before it.
  static constexpr int step_half_width = 16;
  static constexpr int ring_size = 64;  // a power of two above 2 * step_half_width + 1

  void restart(std::int64_t first_sample);
  void run_oscillator(std::span<const ToneEntry> entries, std::size_t& entry, std::int64_t m);
  void add_edge(double at, double height);
  float filtered(double x);

  int rate_;
  double highpass_coeff_;
  double lowpass_coeff_;
  double fade_step_;  // the envelope's change in a sample
  // The last tone frequency the oscillator met, and what it sounds as at this rate.
  int tone_frequency_ = -1;
  bool tone_audible_ = false;
  double tone_increment_ = 0.0;
  bool started_ = false;
  std::int64_t next_out_ = 0;  // the next output sample
  std::int64_t osc_next_ = 0;  // the next sample the oscillator computes
  // Oscillator: phase in cycles (0-0.5 high, 0.5-1 low), step per sample, envelope level.
  double phase_ = 0.0;
  double increment_ = 0.0;
  double level_ = 0.0;
  bool idle_ = true;  // silent and fully faded: the next tone starts at phase 0
  // Samples not yet output: the plain wave plus the band-limited corrections of its edges.
  std::array<double, ring_size> ring_{};
  // The speaker's cone and cabinet: a high-pass and a low-pass, one pole each.
  double highpass_state_ = 0.0;
  double highpass_prev_in_ = 0.0;
  double lowpass_state_ = 0.0;
};

}  // namespace platform
