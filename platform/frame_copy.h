#pragma once
// A back end's own copy of the newest picture it was handed. The program's frame marks the
// pixel rows each change touched, so the copy takes only those: a step of the title's ball
// moves a few rows, not the 64 KB of the whole picture. In the copy every row it takes is
// marked with a count of the copy's own, so whoever draws from it finds the rows changed since
// it last drew by their marks alone, whichever frames fed the copy.
#include <array>
#include <cstdint>

#include "platform/frame.h"

namespace platform {

class FrameCopy {
 public:
  // Brings the copy up to `from`; false when it was `from` as it is already. Rows are taken by
  // their marks only while the same frame keeps coming with a version that has only grown; any
  // other frame is taken whole, so one frame's marks are never read as another's.
  bool take(const Frame& from);
  const Frame& frame() const { return copy_; }

 private:
  Frame copy_;
  const Frame* source_ = nullptr;                          // the frame last taken, at copy_.version
  std::array<std::uint64_t, frame_height> source_rows_{};  // its rows' marks then
  std::uint64_t count_ = 0;                                // the copy's own marks
};

}  // namespace platform
