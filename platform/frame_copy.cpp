#include "platform/frame_copy.h"

#include <algorithm>
#include <cstddef>

namespace platform {

bool FrameCopy::take(const Frame& from) {
  if (source_ == &from && from.version == copy_.version) return false;
  const bool continues = source_ == &from && from.version > copy_.version && from.mode == copy_.mode &&
                         from.text_width == copy_.text_width;
  copy_shown(from, copy_, 0, 0);  // everything but the pixels, the version with it
  source_ = &from;
  if (from.mode == 0) return true;  // the text screen shows no pixels; a change back takes them all
  ++count_;
  const auto width = static_cast<std::size_t>(from.pixel_width());
  for (std::size_t row = 0; row < static_cast<std::size_t>(frame_height); ++row) {
    // A row never marked (a frame made by hand) is taken every time.
    if (continues && from.row_versions[row] != 0 && from.row_versions[row] == source_rows_[row]) continue;
    const auto first = from.pixels.begin() + static_cast<std::ptrdiff_t>(row * width);
    std::copy(first, first + static_cast<std::ptrdiff_t>(width), copy_.pixels.begin() + (first - from.pixels.begin()));
    source_rows_[row] = from.row_versions[row];
    copy_.row_versions[row] = count_;
  }
  return true;
}

}  // namespace platform
