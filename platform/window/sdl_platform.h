#pragma once
// The back end for play: a real window with the adapter's picture, the keyboard and the speaker.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/window/sdl_clock.h"
#include "platform/window/sdl_sound_stats.h"

namespace platform {

class SdlPlatform final : public Platform {
 public:
  // Opens the window titled `title`. Throws std::runtime_error when no window can be opened.
  // A missing audio device only turns the sound off (said once on standard error).
  explicit SdlPlatform(const std::string& title);
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  // The program's clock: the host's, or up to a display frame ahead of it where a sleep that
  // ended within the frame under way returned at once.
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

  // What the window has shown of the program's pictures, for measuring the back end.
  struct DrawStats {
    std::uint64_t frames = 0;             // pictures presented (the black before the first not counted)
    std::uint64_t version = 0;            // the frame version the last one showed
    HostClock::time_point first_present;  // when the first was presented
    HostClock::time_point last_present;   // when the last was
    HostClock::duration drawing{};        // time spent drawing and presenting them, in all
  };
  // May be read from any thread while the program runs.
  DrawStats draw_stats() const;

  // When each step of opening the window was done, for finding where the first picture's time
  // goes.
  struct StartupTimes {
    HostClock::time_point started;      // the back end began opening
    HostClock::time_point display;      // SDL's video reached the display
    HostClock::time_point window;       // the window and its way of drawing were made
    HostClock::time_point audio;        // the audio device was opened (or found missing)
    HostClock::time_point black_shown;  // the window was first shown, black
  };
  StartupTimes startup_times() const;

  // What the audio device has been given, for measuring the back end.
  using SoundStats = platform::SoundStats;
  // May be read from any thread while the program runs.
  SoundStats sound_stats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
