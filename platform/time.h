#pragma once
// Time as the PC measured it: counts of the programmable interval timer.
#include <cstdint>
#include <limits>

namespace platform {

// Time in counts of the 1193180 Hz timer since the program started.
using Counts = std::int64_t;

inline constexpr Counts timer_hz = 1193180;
inline constexpr int subticks_per_tick = 32;
inline constexpr Counts counts_per_tick = 65536;                                   // 18.2 ticks a second
inline constexpr Counts counts_per_subtick = counts_per_tick / subticks_per_tick;  // 2048

namespace detail {

// value * mul / div, rounded toward zero like the plain expression, but without the overflow of
// the product: a result outside the 64-bit range is held at its end. `div * mul` must fit.
constexpr std::int64_t scale_saturated(std::int64_t value, std::int64_t mul, std::int64_t div) {
  constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
  const std::int64_t whole = value / div;
  const std::int64_t part = value % div * mul / div;  // same sign as `whole`, below `mul`
  if (value >= 0) return whole > (most - part) / mul ? most : whole * mul + part;
  return whole < (least - part) / mul ? least : whole * mul + part;
}

}  // namespace detail

constexpr Counts counts_from_ms(std::int64_t ms) { return detail::scale_saturated(ms, timer_hz, 1000); }
constexpr Counts counts_from_us(std::int64_t us) { return detail::scale_saturated(us, timer_hz, 1000000); }
constexpr std::int64_t ms_from_counts(Counts c) { return detail::scale_saturated(c, 1000, timer_hz); }
constexpr std::int64_t ns_from_counts(Counts c) { return detail::scale_saturated(c, 1000000000, timer_hz); }

struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

}  // namespace platform
