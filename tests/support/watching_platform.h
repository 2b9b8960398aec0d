/*
 * Sits between a program and its real back end: each call is forwarded to the wrapped platform, so
 * the clock, the keys and the tones stay that platform's own. Pictures alone take a detour,
 * through a hook that runs before they are passed on. The hook can be swapped or taken off between
 * calls while the wrapped platform keeps its state.
 */
#pragma once
// A back end that passes everything on to another and shows the caller every picture handed
// over, so that a figure drawn and erased within one step can be seen.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/platform.h"

namespace test_support {

class Watcher final : public platform::Platform {
 public:
  using Hook = std::function<void(const platform::Frame&)>;
  // Only a reference to `host` is kept, so it must outlive the watcher.
  Watcher(platform::Platform& host, Hook hook) : host_(host), hook_(std::move(hook)) {}
  platform::Counts now() override { return host_.now(); }
  platform::TimeOfDay time_of_day() override { return host_.time_of_day(); }
  void present(const platform::Frame& frame) override {
    // The hook runs inside the call, so it sees the program's state as it is at that very picture;
    // an empty hook is skipped, as calling one would throw.
    if (hook_) hook_(frame);
    host_.present(frame);
  }
  std::optional<platform::KeyEvent> take_key() override { return host_.take_key(); }
  void sleep_until(platform::Counts deadline) override { host_.sleep_until(deadline); }
  void wait_for_key() override { host_.wait_for_key(); }
  void idle() override { host_.idle(); }
  void start_tone(const platform::ToneEntry& entry) override { host_.start_tone(entry); }
  void stop_tones(platform::Counts at) override { host_.stop_tones(at); }
  void hold_after_error() override { host_.hold_after_error(); }
  platform::SharedAnswer ask_file(platform::SharedQuery q, const std::string& name,
                                  const std::function<platform::SharedAnswer()>& ask) override {
    return host_.ask_file(q, name, ask);
  }
  bool hold_for_update(const std::string& name, const std::function<platform::HoldTry()>& try_take,
                       platform::Counts after, const std::function<void()>& notice) override {
    return host_.hold_for_update(name, try_take, after, notice);
  }
  void update_ended(const std::string& name) override { host_.update_ended(name); }
  void replacing(const std::string& name, std::uint64_t size, std::uint32_t crc) override {
    host_.replacing(name, size, crc);
  }
  void set_hook(Hook hook) { hook_ = std::move(hook); }

 private:
  platform::Platform& host_;
  Hook hook_;
};

}  // namespace test_support
