#pragma once
// The speaker through the host's audio device: the tone timeline, and an audio callback that
// renders it against the back end's clock, a fixed latency behind, so that every entry is known
// before its first sample is due.
#include <SDL.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "platform/speaker.h"
#include "platform/tone_timeline.h"
#include "platform/window/sdl_clock.h"
#include "platform/window/sdl_sound_stats.h"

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
  static void SDLCALL callback(void* self, Uint8* stream, int bytes);
  void fill(std::span<float> out);
  // Holds the audio thread while the speaker is silent and settled, until a tone or the close.
  void wait_for_sound();

  HostClock::time_point epoch_;
  bool subsystem_ = false;
  SDL_AudioDeviceID device_ = 0;
  Counts latency_ = 0;               // how far the rendered sound runs behind the clock
  std::int64_t resync_samples_ = 0;  // a callback this far off its expected time starts afresh
  std::mutex mutex_;                 // guards the timeline, the stats and closing_: the callback runs on its own thread
  std::condition_variable sound_or_close_;
  ToneTimeline timeline_;
  bool closing_ = false;
  Stats stats_;
  // The callback's own: the entries it renders from, the synthesiser, the next sample due.
  std::vector<ToneEntry> rendering_;
  SpeakerSynth synth_{sample_rate};
  std::optional<std::int64_t> next_sample_;
  std::int64_t silent_samples_ = 0;  // rendered since the timeline last had an entry
};

}  // namespace platform
