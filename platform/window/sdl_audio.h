#pragma once
// The speaker through the host's audio device: the tone timeline, and an audio callback that
// renders it against the back end's clock, a fixed latency behind, so that every entry is known
// before its first sample is due. The program hands the timeline's changes over through a ring
// that takes no lock: the callback never waits for the program.
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>

#include "platform/speaker.h"
#include "platform/tone_timeline.h"
#include "platform/window/sdl_clock.h"
#include "platform/window/sdl_sound_stats.h"
#include "platform/window/tone_hand_over.h"

namespace platform {

class SdlAudio {
 public:
  static constexpr int sample_rate = 48000;

  // Opens the default device. Without one the speaker is silent; that is said once on
  // standard error and nothing else changes.
  explicit SdlAudio(HostClock::time_point epoch);
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  bool sound_on() const { return device_ != 0; }
  void start_tone(const ToneEntry& entry);
  void stop_tones(Counts at);

  // What the device has been given, for measuring the back end.
  using Stats = SoundStats;
  // May be read from any thread.
  Stats stats();

 private:
  // Opens SDL's audio and the device, not yet started: "" when it opened, else SDL's reason.
  std::string open_device();
  static void SDLCALL callback(void* self, Uint8* stream, int bytes);
  // The program's side: hands `change` over, after any that found the ring full.
  void hand_over(const ToneChange& change);
  // The callback's side: applies the changes handed over so far to its timeline.
  void take_changes();
  void fill(std::span<float> out);
  // Holds the audio thread while the speaker is silent and settled, until a tone or the close.
  void wait_for_sound();

  HostClock::time_point epoch_;
  bool subsystem_ = false;
  SDL_AudioDeviceID device_ = 0;
  Counts latency_ = 0;               // how far the rendered sound runs behind the clock
  std::int64_t resync_samples_ = 0;  // a callback this far off its expected time starts afresh
  std::uint64_t buffer_ = 0;         // samples in each buffer the device asks for
  ToneHandOver hand_over_;
  std::deque<ToneChange> not_handed_;  // the program's own: changes that found the ring full
  // Counts the hand-overs and the close: the callback, stopped in a silence, sleeps on it.
  std::atomic<std::uint32_t> handed_{0};
  std::atomic<bool> closing_{false};
  // What the device has been given, written by the callback and read by anyone.
  std::atomic<std::uint64_t> runs_{0};
  std::atomic<bool> stopped_{false};
  std::atomic<std::uint64_t> samples_{0};
  std::atomic<std::int64_t> run_first_sample_{0};
  // The callback's own: the timeline, the synthesiser, the next sample due.
  ToneTimeline timeline_;
  SpeakerSynth synth_{sample_rate};
  std::optional<std::int64_t> next_sample_;
  std::int64_t silent_samples_ = 0;  // rendered since the timeline last had an entry
};

}  // namespace platform
