#include "platform/window/sdl_audio.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

// Each buffer wakes the audio thread once while the device runs: a buffer of 43 ms keeps the
// wake-ups of a program that sounds all the time (busjump's ride) to 23 a second, below the
// display's rate that its pictures wake the program at; a silent device stops altogether.
constexpr int buffer_samples = 2048;
// The sound runs a buffer and this margin behind the clock, so that every entry the program
// adds up to now is known before the callback renders its first sample.
constexpr int latency_margin_samples = 512;
constexpr int resync_buffers = 8;
constexpr std::int64_t settled_samples = SdlAudio::sample_rate / 2;
constexpr std::size_t rendering_reserve = 256;  // entries: the callback should not allocate

}  // namespace

SdlAudio::SdlAudio(HostClock::time_point epoch) : epoch_(epoch) {
  rendering_.reserve(rendering_reserve);
  subsystem_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (subsystem_) {
    SDL_AudioSpec want{};
    want.freq = sample_rate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = buffer_samples;
    want.callback = &SdlAudio::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ != 0) {
      const std::int64_t buffer = std::max<int>(have.samples, buffer_samples);
      latency_ = (buffer + latency_margin_samples) * timer_hz / sample_rate;
      resync_samples_ = resync_buffers * buffer;
      stats_.latency = latency_;
      stats_.buffer = static_cast<std::uint64_t>(have.samples);
      stats_.runs = 1;
      SDL_PauseAudioDevice(device_, 0);
      return;
    }
  }
  std::fprintf(stderr, "Sound is off: %s\n", SDL_GetError());
}

SdlAudio::~SdlAudio() {
  {
    // SDL closes the device only once the callback has returned.
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  sound_or_close_.notify_one();
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::start_tone(const ToneEntry& entry) {
  if (device_ == 0) return;
  {
    const std::lock_guard lock(mutex_);
    timeline_.add(entry);
  }
  sound_or_close_.notify_one();
}

void SdlAudio::stop_tones(Counts at) {
  if (device_ == 0) return;
  const std::lock_guard lock(mutex_);
  timeline_.stop(at);
}

SdlAudio::Stats SdlAudio::stats() {
  const std::lock_guard lock(mutex_);
  return stats_;
}

void SDLCALL SdlAudio::callback(void* self, Uint8* stream, int bytes) {
  const auto count = static_cast<std::size_t>(bytes) / sizeof(float);
  auto& audio = *static_cast<SdlAudio*>(self);
  audio.wait_for_sound();
  audio.fill(std::span<float>(reinterpret_cast<float*>(stream), count));
}

void SdlAudio::wait_for_sound() {
  if (silent_samples_ < settled_samples) return;
  std::unique_lock lock(mutex_);
  if (!timeline_.entries().empty() || closing_) return;
  // The speaker has settled to nothing and nothing is to sound: the audio thread sleeps here,
  // and the device, given no more buffers, stops, until the program adds a tone.
  stats_.stopped = true;
  sound_or_close_.wait(lock, [this] { return !timeline_.entries().empty() || closing_; });
  stats_.stopped = false;
  ++stats_.runs;
  // The device starts again from the clock, a latency behind it as it did when it opened:
  // the first tone is heard at its time like every other.
  next_sample_.reset();
  silent_samples_ = 0;
}

void SdlAudio::fill(std::span<float> out) {
  // The sample due now is the one for the clock time `latency_` ago. Sample by sample the
  // device's own rate keeps the time; a device that drifts or stalls far from the clock is
  // caught up with in one jump.
  const Counts heard = counts_between(epoch_, HostClock::now()) - latency_;
  const std::int64_t due = heard * sample_rate / timer_hz;
  const bool fresh = !next_sample_;
  if (!next_sample_ || std::llabs(*next_sample_ - due) > resync_samples_) next_sample_ = due;
  {
    // Only the copy is made under the lock, so that a program adding a tone never waits for
    // a whole buffer to be rendered.
    const std::lock_guard lock(mutex_);
    timeline_.prune(*next_sample_ * timer_hz / sample_rate);
    const auto entries = timeline_.entries();
    rendering_.assign(entries.begin(), entries.end());
    stats_.samples += out.size();
    if (fresh) stats_.run_start = *next_sample_ * timer_hz / sample_rate;
  }
  // Long after the last tone the speaker's filter has settled to nothing: silence is written
  // as it is, and the synthesiser starts afresh with the next tone.
  if (rendering_.empty() && silent_samples_ >= settled_samples) {
    std::fill(out.begin(), out.end(), 0.0f);
  } else {
    synth_.render(rendering_, *next_sample_, out);
  }
  silent_samples_ = rendering_.empty() ? silent_samples_ + static_cast<std::int64_t>(out.size()) : 0;
  *next_sample_ += static_cast<std::int64_t>(out.size());
}

}  // namespace platform
