#include "platform/speaker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

// The band-limited step: a windowed-sinc low-pass (cut-off at 0.4 of the output rate, so the
// step's spectrum is gone before half the rate) integrated into a step. The table holds the
// residue, band-limited step minus ideal step, at `table_phases` points per sample.
constexpr int table_phases = 128;
constexpr double step_cutoff = 0.40;  // cycles per sample
constexpr double kaiser_beta = 8.0;

// The oscillator's envelope: tones fade in and out over this long instead of clicking.
constexpr double fade_seconds = 0.001;
// The highest tone the speaker is heard at, as a part of the output rate.
constexpr double highest_audible = 0.45;
constexpr double highpass_hz = 100.0;
constexpr double lowpass_hz = 5000.0;
constexpr double output_level = 0.2;

double bessel_i0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 40; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
  }
  return sum;
}

template <int HalfWidth>
struct StepResidue {
  static constexpr int points = 2 * HalfWidth * table_phases + 1;
  std::array<float, points> step{};  // the band-limited step, rising from 0 to 1

  StepResidue() {
    // Integrate the impulse over [-HalfWidth, HalfWidth] by the trapezoid rule on the table's
    // own grid, then scale so that the step ends at exactly 1.
    std::array<double, points> impulse{};
    for (int j = 0; j < points; ++j) {
      const double x = static_cast<double>(j) / table_phases - HalfWidth;
      const double u = 2.0 * step_cutoff * x;
      const double sinc = u == 0.0 ? 1.0 : std::sin(std::numbers::pi * u) / (std::numbers::pi * u);
      const double r = x / HalfWidth;
      const double window = bessel_i0(kaiser_beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / bessel_i0(kaiser_beta);
      impulse[j] = sinc * window;
    }
    std::array<double, points> sum{};
    for (int j = 1; j < points; ++j) sum[j] = sum[j - 1] + 0.5 * (impulse[j - 1] + impulse[j]);
    for (int j = 0; j < points; ++j) step[j] = static_cast<float>(sum[j] / sum[points - 1]);
  }

  // Band-limited minus ideal step at `x` samples after the edge, |x| <= HalfWidth.
  double at(double x) const {
    const double pos = (x + HalfWidth) * table_phases;
    const int j = std::clamp(static_cast<int>(std::floor(pos)), 0, points - 2);
    const double frac = pos - j;
    const double band_limited = step[j] + frac * (step[j + 1] - step[j]);
    return band_limited - (x >= 0.0 ? 1.0 : 0.0);
  }
};

template <int HalfWidth>
const StepResidue<HalfWidth>& step_residue() {
  static const StepResidue<HalfWidth> residue;
  return residue;
}

// Exact comparisons of sample times with count times: sample m lies at m / rate seconds.
bool sample_before(std::int64_t m, int rate, Counts c) { return m * timer_hz < c * rate; }

}  // namespace

SpeakerSynth::SpeakerSynth(int sample_rate)
    : rate_(sample_rate),
      highpass_coeff_(std::exp(-2.0 * std::numbers::pi * highpass_hz / sample_rate)),
      lowpass_coeff_(1.0 - std::exp(-2.0 * std::numbers::pi * lowpass_hz / sample_rate)),
      fade_step_(1.0 / (fade_seconds * sample_rate)) {}

double SpeakerSynth::sounding_frequency(int frequency) {
  if (frequency <= 0) return 0.0;
  const Counts divisor = timer_hz / frequency;
  if (divisor == 0) return 0.0;
  return static_cast<double>(timer_hz) / static_cast<double>(divisor);
}

bool SpeakerSynth::audible(int frequency) const {
  const double f = sounding_frequency(frequency);
  return f > 0.0 && f <= highest_audible * rate_;
}

void SpeakerSynth::restart(std::int64_t first_sample) {
  started_ = true;
  next_out_ = first_sample;
  osc_next_ = first_sample - step_half_width;
  phase_ = 0.0;
  increment_ = 0.0;
  level_ = 0.0;
  idle_ = true;
  ring_.fill(0.0);
  highpass_state_ = 0.0;
  highpass_prev_in_ = 0.0;
  lowpass_state_ = 0.0;
}

void SpeakerSynth::add_edge(double at, double height) {
  const auto first = std::max(next_out_, static_cast<std::int64_t>(std::ceil(at - step_half_width)));
  const auto last = static_cast<std::int64_t>(std::floor(at + step_half_width));
  const auto& residue = step_residue<step_half_width>();
  for (std::int64_t n = first; n <= last; ++n) {
    ring_[static_cast<std::size_t>(n & (ring_size - 1))] += height * residue.at(static_cast<double>(n) - at);
  }
}

void SpeakerSynth::run_oscillator(std::span<const ToneEntry> entries, std::size_t& entry, std::int64_t m) {
  while (entry < entries.size() && !sample_before(m, rate_, entries[entry].start + entries[entry].length)) {
    ++entry;
  }
  const ToneEntry* sounding = nullptr;
  if (entry < entries.size() && !sample_before(m, rate_, entries[entry].start)) {
    // A tone lasts thousands of samples: its step is worked out once, not at every sample.
    if (entries[entry].frequency != tone_frequency_) {
      tone_frequency_ = entries[entry].frequency;
      tone_audible_ = audible(tone_frequency_);
      tone_increment_ = sounding_frequency(tone_frequency_) / rate_;
    }
    if (tone_audible_) sounding = &entries[entry];
  }

  bool just_started = false;
  if (sounding != nullptr) {
    const double increment = tone_increment_;
    if (idle_) {
      // A tone out of silence starts its wave at phase 0 at its own start time.
      const double start = static_cast<double>(sounding->start) * rate_ / static_cast<double>(timer_hz);
      phase_ = std::fmod((static_cast<double>(m) - start) * increment, 1.0);
      idle_ = false;
      just_started = true;
    }
    increment_ = increment;
  }
  if (idle_) return;

  if (!just_started) {
    const double previous = phase_;
    phase_ += increment_;
    if (previous < 0.5 && phase_ >= 0.5) {
      add_edge(static_cast<double>(m) - (phase_ - 0.5) / increment_, -2.0 * level_);
    }
    if (phase_ >= 1.0) {
      phase_ -= 1.0;
      add_edge(static_cast<double>(m) - phase_ / increment_, 2.0 * level_);
    }
  }
  level_ = sounding != nullptr ? std::min(1.0, level_ + fade_step_) : std::max(0.0, level_ - fade_step_);
  ring_[static_cast<std::size_t>(m & (ring_size - 1))] += level_ * (phase_ < 0.5 ? 1.0 : -1.0);
  if (sounding == nullptr && level_ == 0.0) idle_ = true;
}

float SpeakerSynth::filtered(double x) {
  highpass_state_ = highpass_coeff_ * (highpass_state_ + x - highpass_prev_in_);
  highpass_prev_in_ = x;
  lowpass_state_ += lowpass_coeff_ * (highpass_state_ - lowpass_state_);
  return static_cast<float>(output_level * lowpass_state_);
}

void SpeakerSynth::render(std::span<const ToneEntry> entries, std::int64_t first_sample, std::span<float> out) {
  if (!started_ || first_sample != next_out_) restart(first_sample);
  std::size_t entry = 0;
  for (float& sample : out) {
    while (osc_next_ <= next_out_ + step_half_width) {
      run_oscillator(entries, entry, osc_next_);
      ++osc_next_;
    }
    double& slot = ring_[static_cast<std::size_t>(next_out_ & (ring_size - 1))];
    sample = filtered(slot);
    slot = 0.0;
    ++next_out_;
  }
}

}  // namespace platform
