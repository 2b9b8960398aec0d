// The picture drawn on the window's own pixels: a change redraws exactly the pixels that show
// it, and they come out as a whole redraw would draw them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/window/sdl_surface_picture.h"

namespace {

using platform::Frame;
using platform::SurfacePicture;

constexpr std::uint32_t marker = 0x123456;  // a colour no CGA picture mixes to here

class SurfacePictureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // 960 x 720: three pixels a dot across for 320 dots, 1.5 for 640, 3.6 down, so that rows
    // and columns blend two dots.
    window_ = SDL_CreateWindow("Surface picture test", 0, 0, 960, 720, 0);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  std::vector<std::uint32_t> pixels() const {
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    std::vector<std::uint32_t> out;
    for (int y = 0; y < s->h; ++y) {
      const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
      for (int x = 0; x < s->w; ++x) {
        Uint32 value = 0;
        std::memcpy(&value, row + x * s->format->BytesPerPixel, s->format->BytesPerPixel);
        Uint8 r = 0, g = 0, b = 0;
        SDL_GetRGB(value, s->format, &r, &g, &b);
        out.push_back(static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | b);
      }
    }
    return out;
  }

  void fill_with_marker() const {
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, marker >> 16, (marker >> 8) & 0xFF, marker & 0xFF));
  }

  // The window's pixels as SDL has them, all of which the window shows.
  SDL_Point whole_window() const {
    SDL_Point size{};
    SDL_GetWindowSize(window_, &size.x, &size.y);
    return size;
  }

  // The window as a picture that draws everything shows `frame`.
  std::vector<std::uint32_t> whole(const Frame& frame, bool blink_on) {
    SurfacePicture fresh;
    fresh.show(window_, whole_window(), &frame, blink_on);
    return pixels();
  }

  SDL_Window* window_ = nullptr;
};

Frame graphics(int mode) {
  Frame f;
  f.mode = mode;
  f.palette = {1, 2, 4, 14};
  const int w = f.pixel_width();
  for (int y = 0; y < platform::frame_height; ++y) {
    for (int x = 0; x < w; ++x)
      f.pixels[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>((x / 3 + y / 2) % (mode == 1 ? 4 : 2));
  }
  return f;
}

Frame text_with_cursor() {
  Frame f;
  for (std::size_t i = 0; i < f.text.size(); i += 2) {
    f.text[i] = static_cast<std::uint8_t>('A' + i / 2 % 26);
    f.text[i + 1] = 0x07;
  }
  f.cursor = {true, 12, 40, false};
  return f;
}

TEST_F(SurfacePictureTest, AChangeRedrawsOnlyThePixelsThatShowIt) {
  struct Change {
    const char* name;
    Frame before;
    bool blink_before;
    std::function<void(Frame&)> change;
    bool blink_after;
  };
  const auto flip_dot = [](int x, int y) {
    return [=](Frame& f) {
      f.pixels[static_cast<std::size_t>(y * f.pixel_width() + x)] ^= 1;
      platform::pixel_rows_changed(f, y, y + 1);
    };
  };
  const std::vector<Change> changes = {
      {"a dot in the corner", graphics(1), true, flip_dot(0, 0), true},
      {"a dot at the far corner", graphics(1), true, flip_dot(319, 199), true},
      {"a dot between blended rows and columns", graphics(2), true, flip_dot(333, 101), true},
      {"a dot on the last column", graphics(2), true, flip_dot(639, 57), true},
      {"the cursor blinking off", text_with_cursor(), true, [](Frame&) {}, false},
      {"a letter typed", text_with_cursor(), true, [](Frame& f) { f.text[(11 * 80 + 39) * 2] = 'z'; }, true},
      {"the cursor moved three rows down", text_with_cursor(), true, [](Frame& f) { f.cursor.row = 15; }, true},
      {"a blinking letter blinking off", text_with_cursor(), true,
       [](Frame& f) { f.text[(11 * 80 + 41) * 2 + 1] = 0x87; }, false},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    Frame after = c.before;
    c.change(after);
    after.version = c.before.version + 1;
    const std::vector<std::uint32_t> was = whole(c.before, c.blink_before);
    const std::vector<std::uint32_t> expected = whole(after, c.blink_after);

    SurfacePicture picture;
    picture.show(window_, whole_window(), &c.before, c.blink_before);
    fill_with_marker();
    picture.show(window_, whole_window(), &after, c.blink_after);
    const std::vector<std::uint32_t> shown = pixels();

    std::size_t redrawn = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      if (shown[i] == marker) {
        ASSERT_EQ(was[i], expected[i]) << "pixel " << i % 960 << "," << i / 960 << " changed but was not redrawn";
      } else {
        ASSERT_EQ(shown[i], expected[i]) << "pixel " << i % 960 << "," << i / 960;
        ++redrawn;
      }
    }
    EXPECT_GT(redrawn, 0u);
    EXPECT_LT(redrawn, shown.size() / 100) << "a small change redraws a small part of the window";
  }
}

TEST_F(SurfacePictureTest, RedrawAllDrawsTheWholeWindowAgain) {
  const Frame f = graphics(1);
  SurfacePicture picture;
  picture.show(window_, whole_window(), &f, true);
  const std::vector<std::uint32_t> first = pixels();
  fill_with_marker();
  picture.show(window_, whole_window(), &f, true);
  EXPECT_EQ(pixels()[0], marker) << "an unchanged frame is not drawn again";
  picture.redraw_all();
  picture.show(window_, whole_window(), &f, true);
  EXPECT_EQ(pixels(), first);
}

TEST_F(SurfacePictureTest, ANewWindowSizeDrawsTheWholePictureAtItsNewPlace) {
  const Frame f = graphics(2);
  SurfacePicture picture;
  picture.show(window_, whole_window(), &f, true);
  SDL_SetWindowSize(window_, 800, 720);  // taller than 4:3: black bars above and below
  SDL_PumpEvents();
  picture.show(window_, whole_window(), &f, true);
  const std::vector<std::uint32_t> resized = pixels();
  ASSERT_EQ(resized.size(), 800u * 720u);
  EXPECT_EQ(resized, whole(f, true));
  EXPECT_EQ(resized[0], 0u) << "the bar above the picture is black";
}

// SDL may keep more pixels for the window than the display shows of it (a full-screen request
// that no window manager carried out): the picture fits the part that is shown.
TEST_F(SurfacePictureTest, ThePictureFitsThePartOfTheWindowTheDisplayShows) {
  const Frame f = graphics(1);
  SurfacePicture picture;
  fill_with_marker();
  picture.show(window_, {640, 300}, &f, true);
  const std::vector<std::uint32_t> shown = pixels();
  const auto at = [&](int x, int y) { return shown[static_cast<std::size_t>(y * 960 + x)]; };
  // 640 x 300 holds a 400 x 300 picture between bars 120 pixels wide.
  EXPECT_EQ(at(118, 150), 0u);
  EXPECT_NE(at(122, 150), 0u);
  EXPECT_NE(at(517, 299), 0u);
  EXPECT_EQ(at(522, 150), 0u);
  EXPECT_EQ(at(700, 500), 0u) << "the pixels the window does not show are black";
  // Back to the whole window: the whole picture again.
  picture.show(window_, whole_window(), &f, true);
  EXPECT_EQ(pixels(), whole(f, true));
}

// One picture shown frame after frame, each a small step from the last, always matches a
// picture that draws everything: what it skips as unchanged really is unchanged. Each change of
// pixels marks its rows, as the adapter's changes do.
TEST_F(SurfacePictureTest, FrameAfterFrameThePictureMatchesAWholeRedraw) {
  struct Step {
    const char* name;
    std::function<void(Frame&)> change;
    bool blink_on;
  };
  const std::vector<Step> steps = {
      {"the cursor blinks off", [](Frame&) {}, false},
      {"a letter typed while it is off", [](Frame& f) { f.text[(11 * 80 + 39) * 2] = 'z'; }, false},
      {"the cursor moves while it is off", [](Frame& f) { f.cursor.column = 41; }, false},
      {"the cursor blinks on at its new place", [](Frame&) {}, true},
      {"a blinking attribute", [](Frame& f) { f.text[(20 * 80 + 2) * 2 + 1] = 0x8E; }, true},
      {"it blinks off", [](Frame&) {}, false},
      {"insert mode", [](Frame& f) { f.cursor.insert = true; }, true},
      {"forty columns", [](Frame& f) { f.text_width = 40; }, true},
      {"the same again", [](Frame&) {}, true},
      {"four colours", [](Frame& f) { f = graphics(1); }, true},
      {"a dot",
       [](Frame& f) {
         f.pixels[5 * 320 + 9] ^= 3;
         platform::pixel_rows_changed(f, 5, 6);
       },
       true},
      {"the dot back",
       [](Frame& f) {
         f.pixels[5 * 320 + 9] ^= 3;
         platform::pixel_rows_changed(f, 5, 6);
       },
       false},
      {"the palette", [](Frame& f) { f.palette[1] = 12; }, true},
      {"two colours", [](Frame& f) { f = graphics(2); }, true},
      {"dots far apart",
       [](Frame& f) {
         f.pixels[0] ^= 1;
         f.pixels[199 * 640 + 639] ^= 1;
         platform::pixel_rows_changed(f, 0, 1);
         platform::pixel_rows_changed(f, 199, 200);
       },
       true},
  };
  Frame frame = text_with_cursor();
  SurfacePicture picture;
  picture.show(window_, whole_window(), &frame, true);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change(frame);
    ++frame.version;
    picture.show(window_, whole_window(), &frame, step.blink_on);
    const std::vector<std::uint32_t> shown = pixels();
    // Drawn on the same window, the whole picture leaves it as it was when the two agree.
    ASSERT_EQ(shown, whole(frame, step.blink_on));
  }
}

}  // namespace
