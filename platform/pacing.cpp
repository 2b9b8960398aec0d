/*
 * Converts between host nanoseconds and timer counts, and decides when a picture is drawn and how
 * far a sleep may run ahead. new_picture and a flipped blink make the picture dirty, drawn clears
 * that, and the time of the last counted draw holds the next one back to a later display frame.
 */
#include "platform/pacing.h"

#include <algorithm>

namespace platform {

namespace {
constexpr std::int64_t ns_per_s = 1000000000;
}

Counts counts_at(PaceTime t) {
  const std::int64_t ns = t.count();
  if (ns < 0) return 0;
  // Whole seconds and the rest are scaled apart, which keeps the products small enough not to
  // overflow: 2.5 s gives 2 * timer_hz plus half of timer_hz, rounded down.
  return ns / ns_per_s * timer_hz + ns % ns_per_s * timer_hz / ns_per_s;
}

PaceTime time_at(Counts c) {
  if (c <= 0) return PaceTime(0);
  return PaceTime(c / timer_hz * ns_per_s + (c % timer_hz * ns_per_s + timer_hz - 1) / timer_hz);
}

// Before its first picture the display showed nothing: the frame before the epoch counts as
// the last drawn, so the first picture may be drawn at once.
Pacer::Pacer(PaceTime refresh_period) : refresh_period_(refresh_period), last_draw_(-refresh_period) {}

PaceTime Pacer::frame_start(PaceTime t) const {
  // Rounded toward the past for times before the epoch too.
  auto frames = t / refresh_period_;
  // Division truncates toward zero, so 1 ns before the epoch would land in frame 0 without this
  // step back to frame -1.
  if (t.count() < 0 && t % refresh_period_ != PaceTime(0)) --frames;
  return frames * refresh_period_;
}

void Pacer::new_picture(bool blinks) {
  have_picture_ = true;
  blinks_ = blinks;
  dirty_ = true;
}

bool Pacer::blink_on(PaceTime t) const { return std::max(t, PaceTime(0)) / blink_half_period % 2 == 0; }

bool Pacer::needs_draw(PaceTime t) {
  if (have_picture_ && blinks_ && blink_on(t) != drawn_blink_) dirty_ = true;
  return dirty_;
}

void Pacer::drawn(PaceTime t, bool counts) {
  drawn_blink_ = blink_on(t);
  dirty_ = false;
  if (counts) last_draw_ = t;
}

std::optional<PaceTime> Pacer::next_blink(PaceTime t) const {
  if (!have_picture_ || !blinks_) return std::nullopt;
  return (std::max(t, PaceTime(0)) / blink_half_period + 1) * blink_half_period;
}

std::optional<PaceTime> Pacer::next_draw(PaceTime t) const {
  std::optional<PaceTime> next;
  const PaceTime frame_after_last = frame_end(last_draw_);
  if (dirty_) next = frame_after_last;
  if (const auto flip = next_blink(t)) {
    // A flip inside a frame that already had its picture waits for the next frame.
    const PaceTime when = std::max(*flip, frame_after_last);
    if (!next || when < *next) next = when;
  }
  return next;
}

Counts Pacer::game_now(PaceTime t) const { return std::max(counts_at(t), game_clock_); }

bool Pacer::run_ahead_to(Counts deadline, PaceTime t, bool key_waiting) {
  const PaceTime at = time_at(deadline);
  // With 60 Hz frames and t at 5 ms, a deadline at 12 ms ends at once, one at 20 ms only if a key
  // waits.
  if (at <= frame_end(t) || (key_waiting && at <= t + refresh_period_)) {
    game_clock_ = std::max(game_clock_, deadline);
    return true;
  }
  return false;
}

std::optional<PaceTime> Pacer::wake_at(PaceTime t, std::optional<Counts> deadline) const {
  std::optional<PaceTime> until = next_draw(t);
  if (deadline) {
    const PaceTime deadline_frame = wake_for(*deadline);
    until = until ? std::min(*until, deadline_frame) : deadline_frame;
  }
  return until;
}

}  // namespace platform
