/*
 * Renders short lists of tones through SpeakerSynth at 48000 samples a second and judges the
 * samples by measurement. An entry is a start, a length and a frequency, with both times in counts
 * of platform::timer_hz, and render() plays a list on a fresh synth from sample 0. The helpers
 * then reduce the samples to a frequency, the strength of one component or a peak. The last test
 * instead keeps one synth through many consecutive calls, to show that its state carries over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/speaker.h"

namespace {

using platform::Counts;
using platform::SpeakerSynth;
using platform::ToneEntry;

constexpr int rate = 48000;

// Multiplies before dividing, so the only rounding is the final one, downwards: a count can fall
// slightly before the exact time of its sample.
Counts counts_of_samples(std::int64_t n) { return n * platform::timer_hz / rate; }

std::vector<float> render(const std::vector<ToneEntry>& entries, std::size_t samples) {
  SpeakerSynth synth(rate);
  std::vector<float> out(samples);
  synth.render(entries, 0, out);
  return out;
}

// Frequency from the rising zero crossings in [from, to), each crossing placed by linear
// interpolation between the samples around it.
double measured_frequency(const std::vector<float>& s, std::size_t from, std::size_t to) {
  double first = -1.0;
  double last = -1.0;
  int crossings = 0;
  for (std::size_t i = from + 1; i < to; ++i) {
    if (s[i - 1] < 0.0f && s[i] >= 0.0f) {
      // The divisor is strictly negative here, so it cannot be zero. Samples of -0.2 and 0.6 give
      // -0.2 / -0.8, a crossing 0.25 of the way from the first to the second.
      const double at = static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
      if (first < 0.0) first = at;
      last = at;
      ++crossings;
    }
  }
  if (crossings < 2) return 0.0;
  // Crossings enclose one period fewer than their number: 11 crossings spanning 480 samples are 10
  // periods, 10 * 48000 / 480 = 1000 Hz.
  return (crossings - 1) * static_cast<double>(rate) / (last - first);
}

// Amplitude of the component at `frequency` over a Hann-windowed stretch (Goertzel).
double amplitude_at(const std::vector<float>& s, std::size_t from, std::size_t count, double frequency) {
  const double w = 2.0 * std::numbers::pi * frequency / rate;
  double s1 = 0.0;
  double s2 = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    // The window falls to zero at the ends, which keeps a strong tone from leaking into the weak
    // components measured beside it.
    const double hann =
        0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(count));
    const double s0 = hann * s[from + i] + 2.0 * std::cos(w) * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double power = s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2;
  // A sine of amplitude A sums to A * count / 2, and the window's mean of 0.5 halves that, hence
  // the factor 4 / count. Rounding can leave a tiny negative power, so it is clamped before the
  // root.
  return 4.0 * std::sqrt(std::max(0.0, power)) / static_cast<double>(count);
}

double peak(const std::vector<float>& s, std::size_t from, std::size_t to) {
  double p = 0.0;
  for (std::size_t i = from; i < to; ++i) p = std::max(p, static_cast<double>(std::fabs(s[i])));
  return p;
}

TEST(SpeakerSynth, SoundsTheFrequencyOfTheTimerDivisor) {
  for (int f : {440, 1000, 3000}) {
    SCOPED_TRACE(f);
    const auto out = render({{0, platform::timer_hz, f}}, rate);
    const double expected = SpeakerSynth::sounding_frequency(f);
    // The inner division is between integers: the divisor is truncated first, so the tone sounds
    // at or slightly above the frequency asked for.
    EXPECT_NEAR(expected, static_cast<double>(platform::timer_hz) / static_cast<double>(platform::timer_hz / f), 1e-9);
    // Skips the first 100 ms and the last 100 samples, so the edges of the one-second tone stay
    // out of the measurement.
    EXPECT_NEAR(measured_frequency(out, rate / 10, rate - 100), expected, expected * 0.01);
  }
}

TEST(SpeakerSynth, RestsAndToneAboveHearingAreSilentButTakeTheirTime) {
  // The bus game's pattern: an engine tone, then the 32767 Hz gap, then the engine again.
  const Counts tone = 16 * platform::counts_per_subtick;
  const Counts gap = 32 * platform::counts_per_subtick;
  const std::vector<ToneEntry> entries = {
      {0, tone, 440}, {tone, gap, 32767}, {tone + gap, tone, 440}, {2 * tone + gap, gap, 0}};
  const auto out = render(entries, rate / 5);
  const auto sample_of = [](Counts c) { return static_cast<std::size_t>(c * rate / platform::timer_hz); };
  const std::size_t settle = rate / 100;  // 10 ms for the fade and the speaker's filter to die away
  EXPECT_GT(peak(out, 0, sample_of(tone)), 0.1);
  EXPECT_LT(peak(out, sample_of(tone) + settle, sample_of(tone + gap)), 1e-3);
  EXPECT_GT(peak(out, sample_of(tone + gap), sample_of(2 * tone + gap)), 0.1);
  EXPECT_LT(peak(out, sample_of(2 * tone + gap) + settle, out.size()), 1e-3);

  EXPECT_FALSE(SpeakerSynth(rate).audible(32767));
  EXPECT_FALSE(SpeakerSynth(rate).audible(0));
  EXPECT_TRUE(SpeakerSynth(rate).audible(20000));
}

TEST(SpeakerSynth, ToneBeginsAtItsStartSampleWithoutAClick) {
  const std::int64_t start_sample = 4800;
  const Counts start = counts_of_samples(start_sample);
  // The tone lasts 200 ms, 9600 samples, so it ends at sample 14400. The windows below straddle
  // samples 4800 and 14400, and 6000 to 9000 lies well inside the tone.
  const auto out = render({{start, platform::counts_from_ms(200), 1000}}, 20000);
  std::size_t onset = 0;
  while (onset < out.size() && std::fabs(out[onset]) < 1e-4f) ++onset;
  // One sample early is allowed because the start count was rounded down. If nothing sounds, onset
  // stops at out.size() and the upper bound fails.
  EXPECT_GE(static_cast<std::int64_t>(onset), start_sample - 1);
  EXPECT_LE(static_cast<std::int64_t>(onset), start_sample + 20);

  // No step at the start or the end sharper than the wave's own edges.
  double steady = 0.0;
  for (std::size_t i = 6000; i < 9000; ++i)
    steady = std::max(steady, static_cast<double>(std::fabs(out[i] - out[i - 1])));
  double edges = 0.0;
  for (std::size_t i = 4700; i < 5000; ++i)
    edges = std::max(edges, static_cast<double>(std::fabs(out[i] - out[i - 1])));
  for (std::size_t i = 14300; i < 14600; ++i)
    edges = std::max(edges, static_cast<double>(std::fabs(out[i] - out[i - 1])));
  EXPECT_LE(edges, steady * 1.05);

  EXPECT_GT(peak(out, 6000, 14000), 0.15);
  EXPECT_LT(peak(out, 6000, 14000), 0.5);
}

TEST(SpeakerSynth, HighToneFoldsNoHarmonicsBack) {
  const int f = 7000;
  const double fundamental = SpeakerSynth::sounding_frequency(f);
  const auto out = render({{0, platform::timer_hz, f}}, rate);
  const std::size_t from = rate / 4;
  const std::size_t count = rate / 2;
  const double main = amplitude_at(out, from, count, fundamental);
  ASSERT_GT(main, 0.05);
  // The third harmonic, near 21000 Hz, still fits below half the rate; the fifth is the first odd
  // one that would fold.
  for (int harmonic = 5; harmonic <= 21; harmonic += 2) {
    // With a fundamental of about 7000 Hz, the fifth harmonic at 35000 folds to 48000 - 35000 =
    // 13000 and the seventh at 49000 to 1000. None of the nine lands on the fundamental itself,
    // which would spoil the comparison.
    double alias = std::fmod(harmonic * fundamental, static_cast<double>(rate));
    if (alias > rate / 2.0) alias = rate - alias;
    SCOPED_TRACE(harmonic);
    EXPECT_LT(amplitude_at(out, from, count, alias), main * 0.003) << "alias at " << alias << " Hz";
  }
}

TEST(SpeakerSynth, BufferSplitsDoNotChangeTheSamples) {
  const std::vector<ToneEntry> entries = {
      {1000, 30000, 523}, {31000, 9000, 7000}, {40000, 20000, 0}, {60000, 40000, 1000}, {100000, 8000, 32767}};
  const std::size_t total = 6000;
  const auto whole = render(entries, total);

  SpeakerSynth synth(rate);
  std::vector<float> pieces(total);
  std::size_t done = 0;
  // Piece sizes run 1, 4, 13, 40, 121, 364, 59 and so on, never above 517, so the splits fall at
  // irregular places within the tones.
  for (std::size_t step = 1; done < total; step = step * 3 % 517 + 1) {
    const std::size_t n = std::min(step, total - done);
    // Later calls may leave out the entries that have ended.
    std::vector<ToneEntry> current;
    for (const auto& e : entries) {
      if (e.start + e.length > counts_of_samples(static_cast<std::int64_t>(done))) current.push_back(e);
    }
    synth.render(current, static_cast<std::int64_t>(done), std::span<float>(pieces).subspan(done, n));
    done += n;
  }
  // Exact equality of floats: a split may not cause even a rounding difference.
  EXPECT_EQ(whole, pieces);
}

}  // namespace
