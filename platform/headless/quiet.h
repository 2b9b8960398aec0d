#pragma once
// A back end that shows nothing, sounds nothing and is never typed on: time passes only on its
// clock, as fast as the program sleeps. For tools that play the game's own code many times over
// (the hole checker's search, the benchmark's stroke search), where keeping each picture as the
// headless back end does would cost far more than the play itself.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "platform/platform.h"

namespace platform {

class QuietPlatform final : public Platform {
 public:
  // `why` is the reason a wait for a key stops the program with.
  explicit QuietPlatform(std::string why) : why_(std::move(why)) {}

  Counts now() override { return now_; }
  TimeOfDay time_of_day() override { return {12, 0, 0, 0}; }
  void present(const Frame&) override {}
  std::optional<KeyEvent> take_key() override { return std::nullopt; }
  void sleep_until(Counts deadline) override { now_ = std::max(now_, deadline); }
  void wait_for_key() override { throw Stop{3, why_}; }
  void idle() override { now_ += counts_per_subtick; }
  void start_tone(const ToneEntry&) override {}
  void stop_tones(Counts) override {}
  void hold_after_error() override {}

 private:
  std::string why_;
  Counts now_ = 0;
};

}  // namespace platform
