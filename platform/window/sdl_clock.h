#pragma once
// The window back end's one clock: the host's steady clock, read in timer counts from the
// moment the back end started.
#include <chrono>

#include "platform/time.h"

namespace platform {

using HostClock = std::chrono::steady_clock;

// Whole counts from `epoch` to `t` (rounded down, so a deadline reached reads as reached).
inline Counts counts_between(HostClock::time_point epoch, HostClock::time_point t) {
  constexpr std::int64_t ns_per_s = 1000000000;
  const std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t - epoch).count();
  if (ns < 0) return 0;
  return ns / ns_per_s * timer_hz + ns % ns_per_s * timer_hz / ns_per_s;
}

// The host time at which count `c` is reached (rounded up to the next nanosecond).
inline HostClock::time_point time_of_counts(HostClock::time_point epoch, Counts c) {
  constexpr std::int64_t ns_per_s = 1000000000;
  if (c <= 0) return epoch;
  const std::int64_t ns = c / timer_hz * ns_per_s + (c % timer_hz * ns_per_s + timer_hz - 1) / timer_hz;
  return epoch + std::chrono::duration_cast<HostClock::duration>(std::chrono::nanoseconds(ns));
}

}  // namespace platform
