#include "platform/web/web_audio.h"

#include <algorithm>

#include "platform/web/web_page.h"

namespace platform {

namespace {

// Smaller pieces are left to gather: each buffer costs the page a node on its audio graph.
constexpr std::int64_t least_piece_ms = 10;
// A tab the browser stopped (hidden, throttled) does not catch up on what it missed.
constexpr std::int64_t longest_piece_ms = 500;
constexpr std::int64_t settled_ms = 500;

std::int64_t samples_of_ms(std::int64_t ms, int rate) { return ms * rate / 1000; }

}  // namespace

bool WebAudio::busy() const {
  if (!synth_) return false;
  return !timeline_.entries().empty() || silent_samples_ < samples_of_ms(settled_ms, synth_->sample_rate());
}

void WebAudio::pump(Counts now) {
  if (!synth_) {
    const int rate = web_page::audio_rate(epoch_ms_);
    if (rate <= 0) {
      timeline_.prune(now);
      return;
    }
    synth_.emplace(rate);
    next_sample_ = now * rate / timer_hz;
    silent_samples_ = samples_of_ms(settled_ms, rate);
  }
  const int rate = synth_->sample_rate();
  // Every entry starting before `now` is known by now: the sound is rendered up to there.
  const std::int64_t due = now * rate / timer_hz;
  if (due - next_sample_ < samples_of_ms(least_piece_ms, rate)) return;
  next_sample_ = std::max(next_sample_, due - samples_of_ms(longest_piece_ms, rate));
  timeline_.prune(next_sample_ * timer_hz / rate);
  const auto count = static_cast<std::size_t>(due - next_sample_);
  if (timeline_.entries().empty() && silent_samples_ >= samples_of_ms(settled_ms, rate)) {
    // Long after the last tone the speaker's filter has settled: silence is not sent at all.
    next_sample_ = due;
    return;
  }
  buffer_.resize(count);
  synth_->render(timeline_.entries(), next_sample_, buffer_);
  web_page::play_audio(buffer_, next_sample_, epoch_ms_);
  silent_samples_ = timeline_.entries().empty() ? silent_samples_ + static_cast<std::int64_t>(count) : 0;
  next_sample_ = due;
}

}  // namespace platform
