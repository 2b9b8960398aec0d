#pragma once
// Time as the PC measured it: counts of the programmable interval timer.
#include <cstdint>

namespace platform {

// Time in counts of the 1193180 Hz timer since the program started.
using Counts = std::int64_t;

inline constexpr Counts timer_hz = 1193180;
inline constexpr int subticks_per_tick = 32;
inline constexpr Counts counts_per_tick = 65536;                              // 18.2 ticks a second
inline constexpr Counts counts_per_subtick = counts_per_tick / subticks_per_tick;  // 2048

constexpr Counts counts_from_ms(std::int64_t ms) { return ms * timer_hz / 1000; }
constexpr Counts counts_from_us(std::int64_t us) { return us * timer_hz / 1000000; }
constexpr std::int64_t ms_from_counts(Counts c) { return c * 1000 / timer_hz; }
constexpr std::int64_t ns_from_counts(Counts c) { return c * 1000000000 / timer_hz; }

struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

}  // namespace platform
