#pragma once
// The speaker in a browser tab: the tone timeline rendered by the speaker synthesiser in the
// program's own thread and handed to the page in short buffers, which it schedules on its audio
// graph a fixed latency behind the clock. The program never waits for the sound.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/speaker.h"
#include "platform/tone_timeline.h"

namespace platform {

class WebAudio {
 public:
  // `epoch_ms`: the page's clock (performance.now()) at count 0.
  explicit WebAudio(double epoch_ms) : epoch_ms_(epoch_ms) {}

  // The page's clock at count 0 from now on: later, by the time the page was hidden.
  void set_epoch(double epoch_ms) { epoch_ms_ = epoch_ms; }

  void start_tone(const ToneEntry& entry) { timeline_.add(entry); }
  void stop_tones(Counts at) { timeline_.stop(at); }

  // Renders the sound that has become due by `now` and hands it to the page. Before the page
  // has started its audio (it waits for the player's first key or click) it only forgets tones.
  void pump(Counts now);
  // Whether the pump has work while the program waits: tones to play or a filter to settle.
  bool busy() const;
  // How long the program may wait between pumps while busy, in counts.
  static constexpr Counts pump_period = timer_hz / 50;

 private:
  double epoch_ms_;
  ToneTimeline timeline_;
  std::optional<SpeakerSynth> synth_;
  std::int64_t next_sample_ = 0;
  std::int64_t silent_samples_ = 0;
  std::vector<float> buffer_;
};

}  // namespace platform
