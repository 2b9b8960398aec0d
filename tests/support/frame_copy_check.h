#pragma once
// A FrameCopy fed every picture a program hands over, as the window feeds its own, and checked at
// each: the copy must show exactly what the program's frame shows. A drawing operation that
// forgets to mark a row it touched leaves that row stale in the copy. Given to a Watcher as its
// hook, it watches a whole program.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "platform/frame_copy.h"

namespace test_support {

class FrameCopyCheck {
 public:
  std::uint64_t pictures = 0;  // pictures that changed what the copy holds
  std::string first_fault;     // where the copy first differed from the frame

  void operator()(const platform::Frame& frame) {
    if (!copy_.take(frame)) return;
    ++pictures;
    if (!first_fault.empty() || frame.mode == 0) return;
    const platform::Frame& copy = copy_.frame();
    const int w = frame.pixel_width();
    for (int y = 0; y < platform::frame_height; ++y) {
      for (int x = 0; x < w; ++x) {
        const auto i = static_cast<std::size_t>(y * w + x);
        if (copy.pixels[i] == frame.pixels[i]) continue;
        std::ostringstream where;
        where << "picture " << pictures << " (version " << frame.version << "): row " << y << ", dot " << x
              << " not taken";
        first_fault = where.str();
        return;
      }
    }
  }

 private:
  platform::FrameCopy copy_;
};

}  // namespace test_support
