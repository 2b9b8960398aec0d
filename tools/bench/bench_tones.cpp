// Measures the pacing that the bus game's speed rests on, on the window back end: an engine tone
// of half a tick and a silent gap of one tick, so each pair of tone requests should return 48
// sub-ticks after the previous pair, on the program's clock (which places the tones) and, within
// the display frame the program's clock may run ahead by, on the host's. Then plain sleeps of
// the host are timed: how late the host wakes a thread is the floor under any single period's
// precision on the host's clock. The "RESULT name value" lines are for scripts.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>
#include <vector>

#include "platform/window/sdl_platform.h"
#include "services/session.h"
#include "services/sound.h"

namespace {

constexpr int pairs = 500;
constexpr double engine_ticks = 0.5;
constexpr double gap_ticks = 1.0;
constexpr int gap_frequency = 32767;
constexpr platform::Counts expected_period = 48 * platform::counts_per_subtick;

double ms_of(double counts) { return counts * 1000.0 / static_cast<double>(platform::timer_hz); }

// How late the host wakes a thread from a plain sleep: the floor under any period's precision.
void measure_host_sleep() {
  using Clock = std::chrono::steady_clock;
  constexpr int sleeps = 1000;
  constexpr auto length = std::chrono::milliseconds(5);
  std::vector<double> late_ms;
  for (int i = 0; i < sleeps; ++i) {
    const auto deadline = Clock::now() + length;
    std::this_thread::sleep_until(deadline);
    late_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - deadline).count());
  }
  std::sort(late_ms.begin(), late_ms.end());
  std::printf(
      "plain 5 ms sleeps of the host wake late by %.3f ms (median), %.3f ms (99th percentile), %.3f ms (worst)\n",
      late_ms[sleeps / 2], late_ms[sleeps * 99 / 100], late_ms.back());
  std::printf("RESULT host_sleep_late_p99_ms %.3f\n", late_ms[sleeps * 99 / 100]);
  std::printf("RESULT host_sleep_late_worst_ms %.3f\n", late_ms.back());
}

}  // namespace

int main() {
  // Without a display or a sound card the dummy drivers stand in; set these to try real ones.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  try {
    platform::SdlPlatform host("Tone pacing");
    services::Session session(host);
    const auto epoch = host.startup_times().started;
    auto& m = session.machine();
    std::vector<platform::Counts> returns;
    std::vector<platform::Counts> host_returns;
    returns.reserve(pairs);
    host_returns.reserve(pairs);
    for (int i = 0; i < pairs; ++i) {
      services::play_tone(m, 200 + 25 * (i % 12), engine_ticks);
      services::play_tone(m, gap_frequency, gap_ticks);
      returns.push_back(host.now());
      host_returns.push_back(platform::counts_between(epoch, std::chrono::steady_clock::now()));
    }
    double host_worst = 0;
    for (std::size_t i = 1; i < host_returns.size(); ++i) {
      host_worst =
          std::max(host_worst, std::fabs(static_cast<double>(host_returns[i] - host_returns[i - 1] - expected_period)));
    }
    std::vector<double> deviations;
    for (std::size_t i = 1; i < returns.size(); ++i) {
      deviations.push_back(std::fabs(static_cast<double>(returns[i] - returns[i - 1] - expected_period)));
    }
    std::sort(deviations.begin(), deviations.end());
    const double worst = deviations.back();
    const double typical = deviations[deviations.size() / 2];
    const double p99 = deviations[deviations.size() * 99 / 100];
    const double mean = static_cast<double>(returns.back() - returns.front()) / static_cast<double>(returns.size() - 1);
    const double error = (mean - static_cast<double>(expected_period)) / static_cast<double>(expected_period);
    std::printf("%d pairs of tone requests (%.1f + %.1f ticks)\n", pairs, engine_ticks, gap_ticks);
    std::printf("mean period   %.4f ms (%.4f sub-ticks; 48 expected, %+.4f%%; goal within 0.1%%)\n", ms_of(mean),
                mean / platform::counts_per_subtick, error * 100.0);
    std::printf("periods off by %.3f ms (median), %.3f ms (99th percentile)\n", ms_of(typical), ms_of(p99));
    std::printf("worst period  off by %.3f ms (goal below 2 ms)\n", ms_of(worst));
    std::printf("on the host's clock the worst period is off by %.3f ms (a display frame is allowed)\n",
                ms_of(host_worst));
    const bool good = std::fabs(error) < 0.001 && ms_of(worst) < 2.0;
    std::printf("%s\n", good ? "within the goals" : "OUTSIDE the goals");
    std::printf("RESULT mean_period_subticks %.4f\n", mean / platform::counts_per_subtick);
    std::printf("RESULT mean_period_error_percent %.4f\n", error * 100.0);
    std::printf("RESULT worst_period_off_ms %.3f\n", ms_of(worst));
    std::printf("RESULT host_worst_period_off_ms %.3f\n", ms_of(host_worst));
    measure_host_sleep();
    return good ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_tones: %s\n", e.what());
    return 2;
  }
}
