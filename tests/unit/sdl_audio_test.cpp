// The speaker on the audio device across a long silence, in which the device is given silence
// without the synthesiser: the next tone still comes whole, at its time and at its pitch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/sdl_platform.h"
#include "support/test_support.h"
#include "support/sdl_recording.h"

namespace {

using platform::Counts;

int rising_crossings(const std::vector<float>& s, std::size_t from, std::size_t count) {
  int crossings = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (s[i - 1] < 0.0f && s[i] >= 0.0f) ++crossings;
  }
  return crossings;
}

TEST(SdlAudio, AToneAfterALongSilenceComesWholeAtItsTime) {
  test_support::ScratchDir dir;
  const auto file = dir.path() / "speaker.raw";
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "disk", 1);  // SDL's disk driver records what the device was given
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  Counts gap = 0;
  {
    platform::SdlPlatform p("Audio test");
    const Counts first = p.now() + platform::counts_from_ms(100);
    p.start_tone({first, platform::counts_from_ms(100), 1000});
    // As a program plays a tone: added when it is due, here a second after the last one ended.
    p.sleep_until(first + platform::counts_from_ms(1100));
    const Counts second = p.now();
    p.start_tone({second, platform::counts_from_ms(100), 500});
    gap = second - first;
    p.sleep_until(second + platform::counts_from_ms(300));
    ASSERT_TRUE(sdl_test::recorded_through(p, file, second + platform::counts_from_ms(300)));
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::string bytes = test_support::read_file(file);
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));

  const auto stretches = sdl_test::loud_stretches(samples);
  ASSERT_EQ(stretches.size(), 2u);
  const auto ms_of = [](std::size_t n) { return static_cast<double>(n) / 48.0; };
  EXPECT_NEAR(ms_of(stretches[1].first - stretches[0].first), static_cast<double>(platform::ns_from_counts(gap)) / 1e6, 1.0);
  EXPECT_NEAR(ms_of(stretches[1].second - stretches[1].first), 100.0, 2.5);
  ASSERT_GT(samples.size(), stretches[1].first + 48 * 90);
  EXPECT_NEAR(rising_crossings(samples, stretches[1].first + 480, 48 * 80), 40, 1);
}

}  // namespace
