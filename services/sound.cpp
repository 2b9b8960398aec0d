#include "services/sound.h"

#include <cmath>
#include <deque>

#include "services/error.h"
#include "services/internal/machine.h"
#include "services/internal/music.h"
#include "services/internal/tone_timeline.h"

namespace services {
namespace {

constexpr int lowest_frequency = 37;
constexpr int highest_frequency = 32767;
constexpr double duration_limit = 65536;    // ticks
constexpr long long longest_entry = 65535;  // sub-ticks
// The PC's queue held this many notes waiting behind the one sounding.
constexpr std::size_t background_queue_size = 32;
constexpr int beep_frequency = 800;
// A quarter of a second, in whole sub-ticks.
constexpr int beep_subticks =
    static_cast<int>((platform::timer_hz / 4 + platform::counts_per_subtick / 2) / platform::counts_per_subtick);

void forget_started(Machine& m, platform::Counts now) {
  while (!m.speaker.waiting.empty() && m.speaker.waiting.front() <= now) m.speaker.waiting.pop_front();
}

}  // namespace

namespace timeline {

void queue_tone(Machine& m, int frequency, int subticks, Mode mode) {
  auto now = machine::now(m);
  const auto start = std::max(now, m.speaker.tone_end);
  if (mode == Mode::foreground) {
    // Through the wait even when the entry can start at once: whether it can depends on how
    // fast the host ran, and the program's calls to the host (each wait takes the keys that
    // arrived) must not, or a replay of its journal could not follow it.
    machine::sleep_until(m, start);
  } else {
    forget_started(m, now);
    while (m.speaker.waiting.size() >= background_queue_size) {
      machine::sleep_until(m, m.speaker.waiting.front());
      now = machine::now(m);
      forget_started(m, now);
    }
    if (start > now) m.speaker.waiting.push_back(start);
  }
  const platform::Counts length = platform::Counts{subticks} * platform::counts_per_subtick;
  machine::host(m).start_tone({start, length, frequency});
  m.speaker.tone_end = start + length;
}

void leave_gap(Machine& m, int subticks) {
  m.speaker.tone_end =
      std::max(machine::now(m), m.speaker.tone_end) + platform::Counts{subticks} * platform::counts_per_subtick;
}

void stop(Machine& m) {
  const auto now = machine::now(m);
  machine::host(m).stop_tones(now);
  m.speaker.tone_end = now;
  m.speaker.waiting.clear();
}

}  // namespace timeline

namespace machine {

void reset_sound(Machine& m) {
  m.speaker = Speaker{};
  m.speaker.tone_end = now(m);
  reset_music(m);
}

void silence(Machine& m) { timeline::stop(m); }

}  // namespace machine

void play_tone(Machine& m, int frequency, double ticks) {
  if (frequency < lowest_frequency || frequency > highest_frequency) {
    illegal_function_call("play_tone");
  }
  if (!(ticks >= 0 && ticks < duration_limit)) illegal_function_call("play_tone");
  const long long subticks = std::min(std::llround(ticks * platform::subticks_per_tick), longest_entry);
  if (subticks == 0) {
    timeline::stop(m);
    return;
  }
  timeline::queue_tone(m, frequency, static_cast<int>(subticks), timeline::Mode::foreground);
}

void beep(Machine& m) { timeline::queue_tone(m, beep_frequency, beep_subticks, timeline::Mode::foreground); }

}  // namespace services
