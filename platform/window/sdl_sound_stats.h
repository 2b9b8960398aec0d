#pragma once
// What the window back end's audio device has been given: one record, read by the device's
// owner and by whoever measures the back end.
#include <cstdint>

#include "platform/time.h"

namespace platform {

struct SoundStats {
  Counts latency = 0;         // how far the sound runs behind the clock
  std::uint64_t runs = 0;     // times the device started: at the opening and after each stop
  bool stopped = false;       // stopped now, in a silence, until the next tone
  std::uint64_t samples = 0;  // samples handed to the device in all
  std::uint64_t buffer = 0;   // samples in each buffer the device asks for
  // The first sample of the latest run: sample n sounds n / 48000 s after the clock's start.
  std::int64_t run_first_sample = 0;
};

}  // namespace platform
