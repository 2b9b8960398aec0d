#pragma once
// A back end that keeps its own copy of the picture as the window does, a FrameCopy fed every
// picture, and checks at each that the copy shows exactly what the program's frame shows: a
// drawing operation that forgets to mark a row it touched leaves that row stale in the copy.
#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "platform/frame_copy.h"
#include "platform/headless/headless.h"

namespace test_support {

class CopyingPlatform final : public platform::Platform {
 public:
  explicit CopyingPlatform(platform::HeadlessPlatform& inner) : inner_(inner) {}

  std::uint64_t pictures = 0;
  std::string first_fault;  // where the copy first differed from the frame

  platform::Counts now() override { return inner_.now(); }
  platform::TimeOfDay time_of_day() override { return inner_.time_of_day(); }
  void present(const platform::Frame& frame) override {
    if (copy_.take(frame)) check(frame);
    inner_.present(frame);
  }
  std::optional<platform::KeyEvent> take_key() override { return inner_.take_key(); }
  void sleep_until(platform::Counts deadline) override { inner_.sleep_until(deadline); }
  void wait_for_key() override { inner_.wait_for_key(); }
  void idle() override { inner_.idle(); }
  void start_tone(const platform::ToneEntry& entry) override { inner_.start_tone(entry); }
  void stop_tones(platform::Counts at) override { inner_.stop_tones(at); }
  void hold_after_error() override { inner_.hold_after_error(); }
  bool hold_for_update(const std::string& name, const std::function<platform::HoldTry()>& try_take,
                       platform::Counts notice_after, const std::function<void()>& notice) override {
    return inner_.hold_for_update(name, try_take, notice_after, notice);
  }

 private:
  void check(const platform::Frame& frame) {
    ++pictures;
    if (!first_fault.empty() || frame.mode == 0) return;
    const platform::Frame& copy = copy_.frame();
    const int w = frame.pixel_width();
    for (int y = 0; y < platform::frame_height; ++y) {
      for (int x = 0; x < w; ++x) {
        const auto i = static_cast<std::size_t>(y * w + x);
        if (copy.pixels[i] == frame.pixels[i]) continue;
        std::ostringstream where;
        where << "picture " << pictures << " (version " << frame.version << ", at " << inner_.now() << " counts): row "
              << y << ", dot " << x << " not taken";
        first_fault = where.str();
        return;
      }
    }
  }

  platform::HeadlessPlatform& inner_;
  platform::FrameCopy copy_;
};

}  // namespace test_support
