#include "platform/window/sdl_audio.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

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
constexpr int timeline_room = 256;  // entries: the callback should not allocate

// Standard error goes nowhere while it lives. The sound libraries SDL loads (ALSA above all)
// write lines of their own there when they find no device; the player is told once, by the
// back end's own line. Windows' sound interfaces write nothing there, so it stays as it is.
#ifdef _WIN32
struct QuietStderr {};
#else
class QuietStderr {
 public:
  QuietStderr() : saved_(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0)) {
    if (saved_ < 0) return;
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere < 0) return;
    std::fflush(stderr);
    dup2(nowhere, STDERR_FILENO);
    close(nowhere);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};
#endif

}  // namespace

SdlAudio::SdlAudio(HostClock::time_point epoch) : epoch_(epoch) {
  // The timeline's room is made before the callback owns it: emptied, it keeps its room.
  for (int i = 0; i < timeline_room; ++i) timeline_.add({i, 1, 0});
  timeline_.stop(0);
  std::string failure;
  {
    [[maybe_unused]] const QuietStderr quiet;
    failure = open_device();
  }
  if (failure.empty()) {
    SDL_PauseAudioDevice(device_, 0);
  } else {
    std::fprintf(stderr, "Sound is off: %s\n", failure.c_str());
  }
}

std::string SdlAudio::open_device() {
  subsystem_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (!subsystem_) return SDL_GetError();
  SDL_AudioSpec want{};
  want.freq = sample_rate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = buffer_samples;
  want.callback = &SdlAudio::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    // SDL's audio would go on looking for devices in a thread of its own, and the sound
    // libraries would say again what they said here.
    std::string failure = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
    return failure;
  }
  const std::int64_t buffer = std::max<int>(have.samples, buffer_samples);
  latency_ = (buffer + latency_margin_samples) * timer_hz / sample_rate;
  resync_samples_ = resync_buffers * buffer;
  buffer_ = static_cast<std::uint64_t>(have.samples);
  runs_ = 1;
  return "";
}

SdlAudio::~SdlAudio() {
  // SDL closes the device only once the callback has returned.
  closing_ = true;
  handed_.fetch_add(1);
  handed_.notify_one();
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::hand_over(const ToneChange& change) {
  not_handed_.push_back(change);
  while (!not_handed_.empty() && hand_over_.push(not_handed_.front())) not_handed_.pop_front();
  handed_.fetch_add(1);
  handed_.notify_one();
}

void SdlAudio::start_tone(const ToneEntry& entry) {
  if (device_ == 0) return;
  hand_over({ToneChange::Kind::add, entry});
}

void SdlAudio::stop_tones(Counts at) {
  if (device_ == 0) return;
  hand_over({ToneChange::Kind::stop, {at, 0, 0}});
}

SdlAudio::Stats SdlAudio::stats() {
  Stats s;
  s.latency = latency_;
  s.buffer = buffer_;
  s.runs = runs_;
  s.stopped = stopped_;
  s.samples = samples_;
  s.run_first_sample = run_first_sample_;
  return s;
}

void SDLCALL SdlAudio::callback(void* self, Uint8* stream, int bytes) {
  const auto count = static_cast<std::size_t>(bytes) / sizeof(float);
  auto& audio = *static_cast<SdlAudio*>(self);
  audio.wait_for_sound();
  audio.fill(std::span<float>(reinterpret_cast<float*>(stream), count));
}

void SdlAudio::take_changes() {
  while (const auto change = hand_over_.pop()) {
    if (change->kind == ToneChange::Kind::add) {
      timeline_.add(change->entry);
    } else {
      timeline_.stop(change->entry.start);
    }
  }
}

void SdlAudio::wait_for_sound() {
  if (silent_samples_ < settled_samples) return;
  take_changes();
  if (!timeline_.entries().empty() || closing_) return;
  // The speaker has settled to nothing and nothing is to sound: the audio thread sleeps here,
  // and the device, given no more buffers, stops, until the program adds a tone. This is the
  // callback's one wait, and only for something to play.
  stopped_ = true;
  for (;;) {
    const std::uint32_t seen = handed_.load();
    take_changes();
    if (!timeline_.entries().empty() || closing_) break;
    handed_.wait(seen);
  }
  stopped_ = false;
  ++runs_;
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
  take_changes();
  timeline_.prune(*next_sample_ * timer_hz / sample_rate);
  samples_ += out.size();
  if (fresh) run_first_sample_ = *next_sample_;
  const auto entries = timeline_.entries();
  // Long after the last tone the speaker's filter has settled to nothing: silence is written
  // as it is, and the synthesiser starts afresh with the next tone.
  if (entries.empty() && silent_samples_ >= settled_samples) {
    std::fill(out.begin(), out.end(), 0.0f);
  } else {
    synth_.render(entries, *next_sample_, out);
  }
  silent_samples_ = entries.empty() ? silent_samples_ + static_cast<std::int64_t>(out.size()) : 0;
  *next_sample_ += static_cast<std::int64_t>(out.size());
}

}  // namespace platform
