#pragma once
// The back end for play: a real window with the adapter's picture, the keyboard and the speaker.
#include <memory>
#include <string>

#include "platform/platform.h"

namespace platform {

class SdlPlatform final : public Platform {
 public:
  // Opens the window titled `title`. Throws std::runtime_error when no window can be opened.
  // A missing audio device only turns the sound off (said once on standard error).
  explicit SdlPlatform(const std::string& title);
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  Counts now() override;
  TimeOfDay time_of_day() override;
  void present(const Frame& frame) override;
  std::optional<KeyEvent> take_key() override;
  void sleep_until(Counts deadline) override;
  void wait_for_key() override;
  void idle() override;
  void start_tone(const ToneEntry& entry) override;
  void stop_tones(Counts at) override;
  void hold_after_error() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
