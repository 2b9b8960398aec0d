// A back end's copy of the picture: it takes the rows a change marked, and takes a frame whole
// whenever its marks could belong to another frame's history.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/frame_copy.h"

namespace {

using platform::Frame;
using platform::FrameCopy;

// A mode 1 picture of stripes offset by `seed`, every row marked as the adapter marks them.
Frame striped(int mode, int seed) {
  Frame f;
  f.mode = mode;
  const int w = f.pixel_width();
  for (int y = 0; y < platform::frame_height; ++y) {
    for (int x = 0; x < w; ++x)
      f.pixels[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>((x + y + seed) % (mode == 1 ? 4 : 2));
  }
  platform::all_pixels_changed(f);
  return f;
}

// The first row in which `copy` does not show what `frame` shows, or -1.
int first_wrong_row(const Frame& copy, const Frame& frame) {
  if (copy.mode != frame.mode || copy.palette != frame.palette || copy.version != frame.version) return 0;
  const int w = frame.pixel_width();
  for (int y = 0; y < platform::frame_height; ++y) {
    for (int x = 0; x < w; ++x) {
      const auto i = static_cast<std::size_t>(y * w + x);
      if (copy.pixels[i] != frame.pixels[i]) return y;
    }
  }
  return -1;
}

TEST(FrameCopy, TakesWhatEachFrameShowsAndMarksTheRowsThatMoved) {
  struct Case {
    const char* name;
    // From the frame the copy took first to the one it is given next (maybe another object).
    std::function<Frame*(Frame& first, Frame& other)> next;
    int marked_first, marked_end;  // the rows whose marks in the copy must move (the rest stay)
  };
  const std::vector<Case> cases = {
      {"one marked row of the same frame",
       [](Frame& f, Frame&) {
         f.pixels[57 * 320 + 3] ^= 1;
         platform::pixel_rows_changed(f, 57, 58);
         return &f;
       },
       57, 58},
      {"the palette only",
       [](Frame& f, Frame&) {
         f.palette[2] = 9;
         platform::picture_changed(f);
         return &f;
       },
       0, 0},
      // Marks and version equal to the first frame's, the pixels not: nothing may be kept.
      {"another frame with the same marks", [](Frame&, Frame& other) { return &other; }, 0, 200},
      {"the same frame, its version gone back",
       [](Frame& f, Frame&) {
         f = striped(1, 5);
         return &f;
       },
       0, 200},
      {"a change of mode",
       [](Frame& f, Frame&) {
         f = striped(2, 1);
         f.version = 10;
         return &f;
       },
       0, 200},
      {"rows never marked, as a frame made by hand has them",
       [](Frame& f, Frame&) {
         f.row_versions.fill(0);
         f.pixels[120 * 320] ^= 2;
         ++f.version;
         return &f;
       },
       0, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both frames live on the heap side by side: two objects, two addresses.
    auto first = std::make_unique<Frame>(striped(1, 0));
    first->version = 9;
    auto other = std::make_unique<Frame>(striped(1, 3));
    other->version = 9;
    other->row_versions = first->row_versions;
    FrameCopy copy;
    ASSERT_TRUE(copy.take(*first));
    const auto marks_before = copy.frame().row_versions;
    const Frame* next = c.next(*first, *other);
    EXPECT_TRUE(copy.take(*next));
    EXPECT_EQ(first_wrong_row(copy.frame(), *next), -1);
    for (int y = 0; y < platform::frame_height; ++y) {
      const bool moved =
          copy.frame().row_versions[static_cast<std::size_t>(y)] != marks_before[static_cast<std::size_t>(y)];
      ASSERT_EQ(moved, y >= c.marked_first && y < c.marked_end) << "row " << y;
    }
  }
}

TEST(FrameCopy, AFrameGivenAgainUnchangedIsNotTakenAgain) {
  Frame f = striped(1, 0);
  FrameCopy copy;
  EXPECT_TRUE(copy.take(f));
  EXPECT_FALSE(copy.take(f));
  // The text screen: its cells are taken, and the pixels come back whole with the graphics.
  f.mode = 0;
  f.text[0] = 'A';
  platform::picture_changed(f);
  EXPECT_TRUE(copy.take(f));
  EXPECT_EQ(copy.frame().text[0], 'A');
  const auto marks = copy.frame().row_versions;
  f = striped(1, 2);
  f.version = 20;
  EXPECT_TRUE(copy.take(f));
  EXPECT_EQ(first_wrong_row(copy.frame(), f), -1);
  EXPECT_NE(copy.frame().row_versions, marks);
}

}  // namespace
