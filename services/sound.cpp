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

struct Speaker {
  platform::Counts tone_end = 0;
  // Start times of entries handed to the speaker that have not begun yet (background play).
  std::deque<platform::Counts> waiting;
};

Speaker speaker;

void forget_started(platform::Counts now) {
  while (!speaker.waiting.empty() && speaker.waiting.front() <= now) speaker.waiting.pop_front();
}

}  // namespace

namespace timeline {

void queue_tone(int frequency, int subticks, Mode mode) {
  auto now = machine::now();
  const auto start = std::max(now, speaker.tone_end);
  if (mode == Mode::foreground) {
    // Through the wait even when the entry can start at once: whether it can depends on how
    // fast the host ran, and the program's calls to the host (each wait takes the keys that
    // arrived) must not, or a replay of its journal could not follow it.
    machine::sleep_until(start);
  } else {
    forget_started(now);
    while (speaker.waiting.size() >= background_queue_size) {
      machine::sleep_until(speaker.waiting.front());
      now = machine::now();
      forget_started(now);
    }
    if (start > now) speaker.waiting.push_back(start);
  }
  const platform::Counts length = platform::Counts{subticks} * platform::counts_per_subtick;
  machine::host().start_tone({start, length, frequency});
  speaker.tone_end = start + length;
}

void leave_gap(int subticks) {
  speaker.tone_end =
      std::max(machine::now(), speaker.tone_end) + platform::Counts{subticks} * platform::counts_per_subtick;
}

void stop() {
  const auto now = machine::now();
  machine::host().stop_tones(now);
  speaker.tone_end = now;
  speaker.waiting.clear();
}

}  // namespace timeline

namespace machine {

void reset_sound() {
  speaker = Speaker{};
  speaker.tone_end = now();
  reset_music();
}

void silence() { timeline::stop(); }

}  // namespace machine

void play_tone(int frequency, double ticks) {
  if (frequency < lowest_frequency || frequency > highest_frequency) {
    illegal_function_call("play_tone");
  }
  if (!(ticks >= 0 && ticks < duration_limit)) illegal_function_call("play_tone");
  const long long subticks = std::min(std::llround(ticks * platform::subticks_per_tick), longest_entry);
  if (subticks == 0) {
    timeline::stop();
    return;
  }
  timeline::queue_tone(frequency, static_cast<int>(subticks), timeline::Mode::foreground);
}

void beep() { timeline::queue_tone(beep_frequency, beep_subticks, timeline::Mode::foreground); }

}  // namespace services
