#pragma once
// Drives a game in the window back end as a player would: a decorator that tells when the game
// asks for a key, and a second thread that presses the next key a random moment after each ask.
// The decorator can also run the game's clock faster than the host's, so that a whole course
// of hole pauses takes a second.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace journal_test {

using platform::Counts;

constexpr auto generous_wait = std::chrono::seconds(20);

// A key as the host sends it: the press, the character it types, the release.
inline void push_key(char c) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  const SDL_Keycode sym = c == '\n' ? SDLK_RETURN : static_cast<SDL_Keycode>(c);
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  SDL_PushEvent(&e);
  if (c != '\n') {
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    t.text.text[0] = c;
    SDL_PushEvent(&t);
  }
  e.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  SDL_PushEvent(&e);
}

class Driver final : public platform::Platform {
 public:
  // `live` says whether the game runs in the window yet (a resumed game first replays its
  // journal without one); asks before that do not count.
  Driver(
      platform::Platform& inner, Counts speed, std::function<bool()> live = [] { return true; })
      : inner_(inner), speed_(speed), live_(std::move(live)) {}

  // Presses `keys` one by one, each a random 0-15 ms after the game has asked for a key since
  // it took the one before.
  void start_typing(std::string keys) {
    typist_ = std::thread([this, keys = std::move(keys)] {
      std::mt19937 random(std::random_device{}());
      for (const char c : keys) {
        std::unique_lock lock(mutex_);
        if (!asked_.wait_for(lock, generous_wait, [this] { return asks_ > 0 || done_; }) || done_) return;
        asks_ = 0;
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 16));
        push_key(c);
        lock.lock();
        asked_.wait_for(lock, generous_wait, [this] { return taken_ || done_; });
        taken_ = false;
      }
    });
  }
  ~Driver() override {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    asked_.notify_all();
    if (typist_.joinable()) typist_.join();
  }
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  const platform::Frame& last_frame() const { return frame_; }

  Counts now() override { return inner_.now() * speed_; }
  platform::TimeOfDay time_of_day() override { return inner_.time_of_day(); }
  void present(const platform::Frame& frame) override {
    if (frame.version != frame_.version) frame_ = frame;
    inner_.present(frame);
  }
  std::optional<platform::KeyEvent> take_key() override {
    auto key = inner_.take_key();
    if (key) {
      const std::lock_guard lock(mutex_);
      taken_ = true;
      asks_ = 0;
      asked_.notify_all();
    }
    return key;
  }
  void sleep_until(Counts deadline) override { inner_.sleep_until((deadline + speed_ - 1) / speed_); }
  void wait_for_key() override {
    ask();
    inner_.wait_for_key();
  }
  void idle() override {
    ask();
    inner_.idle();
  }
  void start_tone(const platform::ToneEntry& e) override {
    inner_.start_tone({e.start / speed_, std::max<Counts>(e.length / speed_, 1), e.frequency});
  }
  void stop_tones(Counts at) override { inner_.stop_tones(at / speed_); }
  void hold_after_error() override { inner_.hold_after_error(); }
  platform::SharedAnswer ask_file(platform::SharedQuery q, const std::string& name,
                                  const std::function<platform::SharedAnswer()>& ask) override {
    return inner_.ask_file(q, name, ask);
  }
  bool hold_for_update(const std::string& name, const std::function<platform::HoldTry()>& try_take,
                       platform::Counts after, const std::function<void()>& notice) override {
    return inner_.hold_for_update(name, try_take, after, notice);
  }
  void update_ended(const std::string& name) override { inner_.update_ended(name); }
  void replacing(const std::string& name, std::uint64_t size, std::uint32_t crc) override {
    inner_.replacing(name, size, crc);
  }

 private:
  void ask() {
    if (!live_()) return;
    const std::lock_guard lock(mutex_);
    ++asks_;
    asked_.notify_all();
  }

  platform::Platform& inner_;
  Counts speed_;
  std::function<bool()> live_;
  platform::Frame frame_;
  std::mutex mutex_;
  std::condition_variable asked_;
  int asks_ = 0;
  bool taken_ = false;
  bool done_ = false;
  std::thread typist_;
};

}  // namespace journal_test
