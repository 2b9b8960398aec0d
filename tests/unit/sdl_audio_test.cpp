// The speaker on the audio device across a long silence: once the speaker has settled the device
// is given nothing and its thread sleeps; the next tone starts it again, a latency behind the
// clock as at the opening, so that the tone still comes whole, at its time and at its pitch.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/window/sdl_platform.h"
#include "support/sdl_recording.h"
#include "support/test_support.h"

namespace {

using platform::Counts;
using platform::counts_from_ms;

int rising_crossings(const std::vector<float>& s, std::size_t from, std::size_t count) {
  int crossings = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (s[i - 1] < 0.0f && s[i] >= 0.0f) ++crossings;
  }
  return crossings;
}

std::uint64_t recorded_samples(const std::filesystem::path& file) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  return error ? 0 : size / sizeof(float);
}

// Context switches of the audio device's threads so far (SDL names them SDLAudio...), and
// whether each of them is asleep.
struct AudioThreads {
  long switches = 0;
  bool asleep = true;
};

AudioThreads audio_threads() {
  AudioThreads threads;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (!name.starts_with("SDLAudio")) continue;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("State:")) {
        threads.asleep = threads.asleep && line.find_first_not_of(" \t", 6) == line.find('S', 6);
      }
      if (line.find("ctxt_switches:") != std::string::npos) {
        threads.switches += std::stol(line.substr(line.find(':') + 1));
      }
    }
  }
  return threads;
}

// The switches once every audio thread has gone to sleep: a thread that has just said it stops
// may still be switched out on its way into its wait.
long switches_once_asleep() {
  const auto give_up = std::chrono::steady_clock::now() + sdl_test::generous_wait;
  AudioThreads threads = audio_threads();
  while (!threads.asleep && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    threads = audio_threads();
  }
  return threads.switches;
}

// Keeps the back end running until `done` holds; false if it has not after a generous time.
bool run_until(platform::SdlPlatform& p, const std::function<bool()>& done) {
  const auto give_up = std::chrono::steady_clock::now() + sdl_test::generous_wait;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    p.sleep_until(p.now() + counts_from_ms(1));
  }
  return true;
}

double ms_of_counts(Counts c) { return static_cast<double>(platform::ns_from_counts(c)) / 1e6; }
double ms_of_samples(std::int64_t n) { return static_cast<double>(n) / 48.0; }

TEST(SdlAudio, TheDeviceStopsInASilenceAndTheNextToneStartsItAtItsTime) {
  test_support::ScratchDir dir;
  const auto file = dir.path() / "speaker.raw";
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "disk", 1);  // SDL's disk driver records what the device was given
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  platform::SdlPlatform::SoundStats stopped;
  platform::SdlPlatform::SoundStats end;
  Counts second = 0;
  Counts second_added = 0;
  Counts second_asked_by = 0;
  Counts third = 0;
  {
    platform::SdlPlatform p("Audio test");
    p.start_tone({p.now() + counts_from_ms(100), counts_from_ms(100), 1000});
    ASSERT_TRUE(run_until(p, [&] { return p.sound_stats().stopped; }));
    stopped = p.sound_stats();

    // Stopped: nothing more is asked of the synthesiser and the device's thread does not wake.
    const long switches = switches_once_asleep();
    p.sleep_until(p.now() + counts_from_ms(300));
    EXPECT_EQ(audio_threads().switches, switches);
    EXPECT_EQ(p.sound_stats().samples, stopped.samples);

    // As a program plays a tone: added when it is due, on the program's clock, which may run up
    // to a display frame ahead of the host's; the device's restart is bracketed on the host's.
    const auto host_now = [&p] {
      return platform::counts_between(p.startup_times().started, std::chrono::steady_clock::now());
    };
    second = p.now();
    second_added = host_now();
    p.start_tone({second, counts_from_ms(100), 500});
    ASSERT_TRUE(run_until(p, [&] { return p.sound_stats().samples > stopped.samples; }));
    second_asked_by = host_now();
    p.sleep_until(second + counts_from_ms(200));
    third = p.now();
    p.start_tone({third, counts_from_ms(100), 1000});
    ASSERT_TRUE(run_until(p, [&] { return p.sound_stats().stopped; }));
    end = p.sound_stats();
    EXPECT_EQ(end.runs, stopped.runs + 1) << "the device stopped between two tones 100 ms apart";
  }
  // The file is whole once the device is closed. It holds what the back end counted, the one
  // buffer more that closing wakes the callback for, and first any buffers of silence SDL's
  // audio thread wrote of its own before the device was started.
  const std::uint64_t recorded = recorded_samples(file);
  ASSERT_GT(end.buffer, 0u);
  ASSERT_GE(recorded, end.samples + end.buffer);
  const std::uint64_t unseen = recorded - end.samples - end.buffer;
  EXPECT_EQ(unseen % end.buffer, 0u) << unseen << " samples the back end did not count";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::string bytes = test_support::read_file(file);
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));

  const auto stretches = sdl_test::loud_stretches(samples);
  ASSERT_EQ(stretches.size(), 3u);
  const auto restart = static_cast<std::int64_t>(unseen + stopped.samples);
  // The device stopped only once the speaker had settled: no click cut off at the stop.
  EXPECT_GE(ms_of_samples(restart - static_cast<std::int64_t>(stretches[0].second)), 480.0);

  // The new run's first sample is the clock's time a latency before its first buffer was asked
  // for, which happened after the tone was added and before the back end said so.
  const auto second_at = static_cast<std::int64_t>(stretches[1].first);
  ASSERT_GE(second_at, restart);
  const double asked_ms = ms_of_counts(second + stopped.latency) - ms_of_samples(second_at - restart);
  EXPECT_GE(asked_ms, ms_of_counts(second_added) - 1.0);
  EXPECT_LE(asked_ms, ms_of_counts(second_asked_by) + 1.0);

  // Whole, at its pitch, and the tone after it at the clock's distance.
  EXPECT_NEAR(ms_of_samples(static_cast<std::int64_t>(stretches[1].second) - second_at), 100.0, 2.5);
  ASSERT_GT(samples.size(), stretches[1].first + 48 * 90);
  EXPECT_NEAR(rising_crossings(samples, stretches[1].first + 480, 48 * 80), 40, 1);
  EXPECT_NEAR(ms_of_samples(static_cast<std::int64_t>(stretches[2].first) - second_at), ms_of_counts(third - second),
              1.0);
}

}  // namespace
