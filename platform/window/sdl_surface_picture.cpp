#include "platform/window/sdl_surface_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/render.h"
#include "platform/window/sdl_video.h"

namespace platform {

namespace {

constexpr std::uint32_t full_weight = 256;
constexpr std::uint32_t red_blue = 0xFF00FF;
constexpr std::uint32_t green = 0x00FF00;

// The mix of two 0xRRGGBB colours, `weight` 256ths of the way from `a` to `b`.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  const std::uint32_t keep = full_weight - weight;
  const std::uint32_t rb = (((a & red_blue) * keep + (b & red_blue) * weight) >> 8) & red_blue;
  const std::uint32_t g = (((a & green) * keep + (b & green) * weight) >> 8) & green;
  return rb | g;
}

// Window pixels in the layout of the dots (0xRRGGBB in 32 bits) take them as they are.
bool same_layout(const SDL_PixelFormat& format) {
  return format.BytesPerPixel == 4 && format.Rmask == 0xFF0000 && format.Gmask == 0x00FF00 && format.Bmask == 0x0000FF;
}

// Writes `count` colours into the window's pixels at `at`.
void store(const SDL_PixelFormat& format, const std::uint32_t* colours, int count, std::uint8_t* at) {
  if (same_layout(format)) {
    auto* out = reinterpret_cast<std::uint32_t*>(at);
    for (int i = 0; i < count; ++i) out[i] = colours[i] | format.Amask;
    return;
  }
  for (int i = 0; i < count; ++i, at += format.BytesPerPixel) {
    const std::uint32_t c = colours[i];
    const Uint32 value =
        SDL_MapRGB(&format, static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8), static_cast<Uint8>(c));
    std::memcpy(at, &value, format.BytesPerPixel);
  }
}

}  // namespace

void SurfacePicture::plan(int output_w, int output_h, int native_w) {
  const PictureLayout layout = picture_layout(output_w, output_h, native_w);
  picture_ = layout.picture;
  // As a linear stretch samples: the centre of each output pixel, in pixels of the picture
  // enlarged by the whole factors, lies between two of them.
  const auto taps = [](int out_n, int scaled_n, int factor) {
    std::vector<Tap> result(static_cast<std::size_t>(std::max(out_n, 0)));
    for (int o = 0; o < out_n; ++o) {
      const double u = std::max(0.0, (o + 0.5) * scaled_n / out_n - 0.5);
      const int i = std::min(static_cast<int>(u), scaled_n - 1);
      const int next = std::min(i + 1, scaled_n - 1);
      Tap& t = result[static_cast<std::size_t>(o)];
      t.first = i / factor;
      t.second = next / factor;
      t.weight = t.first == t.second ? 0 : static_cast<std::uint32_t>(std::lround((u - i) * full_weight));
    }
    return result;
  };
  columns_ = taps(picture_.w, native_w * layout.scale_x, layout.scale_x);
  rows_ = taps(picture_.h, frame_height * layout.scale_y, layout.scale_y);
}

void SurfacePicture::draw_rows(SDL_Surface* surface, int x0, int x1, int y0, int y1) {
  const int width = x1 - x0 + 1;
  line_.resize(static_cast<std::size_t>(width));
  next_line_.resize(static_cast<std::size_t>(width));
  blended_.resize(static_cast<std::size_t>(width));
  const auto stretch = [&](int dot_row, std::vector<std::uint32_t>& out) {
    const std::uint32_t* dots = &dots_[static_cast<std::size_t>(dot_row * native_w_)];
    for (int x = x0; x <= x1; ++x) {
      const Tap& t = columns_[static_cast<std::size_t>(x)];
      out[static_cast<std::size_t>(x - x0)] =
          t.weight == 0 ? dots[t.first] : mix(dots[t.first], dots[t.second], t.weight);
    }
  };
  int line_row = -1;
  int next_row = -1;
  const SDL_PixelFormat& format = *surface->format;
  for (int y = y0; y <= y1; ++y) {
    const Tap& t = rows_[static_cast<std::size_t>(y)];
    if (line_row != t.first) {
      if (next_row == t.first) {
        std::swap(line_, next_line_);
        std::swap(line_row, next_row);
      } else {
        stretch(t.first, line_);
        line_row = t.first;
      }
    }
    const std::uint32_t* colours = line_.data();
    if (t.weight != 0) {
      if (next_row != t.second) {
        stretch(t.second, next_line_);
        next_row = t.second;
      }
      for (std::size_t i = 0; i < blended_.size(); ++i) blended_[i] = mix(line_[i], next_line_[i], t.weight);
      colours = blended_.data();
    }
    auto* at = static_cast<std::uint8_t*>(surface->pixels) + (picture_.y + y) * surface->pitch +
               (picture_.x + x0) * format.BytesPerPixel;
    store(format, colours, width, at);
  }
}

void SurfacePicture::hand_over(SDL_Window* window, const SDL_Surface& surface, std::span<const SDL_Rect> parts) {
  if (window != window_) {
    window_ = window;
    x11_ = X11Present::open(window, surface);
  }
  if (x11_ != nullptr) {
    if (x11_->put(surface, parts)) return;
    x11_.reset();  // the display would not take them: SDL from now on
  }
  SDL_UpdateWindowSurfaceRects(window, parts.data(), static_cast<int>(parts.size()));
}

void SurfacePicture::remember_shown(const Frame& frame, bool blink_on) {
  copy_shown(frame, shown_frame_, 0, 0);
  shown_frame_.row_versions = frame.row_versions;
  shown_blink_ = blink_on;
}

void SurfacePicture::show(SDL_Window* window, SDL_Point area, const Frame* frame, bool blink_on) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return;
  area = {std::min(area.x, surface->w), std::min(area.y, surface->h)};
  if (surface != surface_ || surface->w != surface_w_ || surface->h != surface_h_ || area.x != area_.x ||
      area.y != area_.y) {
    surface_ = surface;
    surface_w_ = surface->w;
    surface_h_ = surface->h;
    area_ = area;
    whole_ = true;
  }
  const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
  if (frame == nullptr) {
    SDL_FillRect(surface, nullptr, black);
    const SDL_Rect all{0, 0, surface->w, surface->h};
    hand_over(window, *surface, {&all, 1});
    whole_ = true;
    return;
  }
  const int native_w = frame->native_width();
  if (whole_ || native_w != native_w_) {
    plan(area_.x, area_.y, native_w);
    native_w_ = native_w;
    whole_ = true;
  }
  const auto dot_count = static_cast<std::size_t>(native_w) * frame_height;
  int dot_x0 = 0, dot_x1 = native_w - 1, dot_y0 = 0, dot_y1 = frame_height - 1;
  if (whole_) {
    dots_.resize(dot_count);
    render_rgb(*frame, blink_on, dots_);
  } else {
    // Only the rows the adapter's memory changed in are rendered, and of those only the dots
    // that differ from the ones shown are drawn: a blink renders one row of cells.
    const RowRange rows = marked_rows(shown_frame_, shown_blink_, *frame, blink_on);
    remember_shown(*frame, blink_on);
    if (rows.empty()) return;
    fresh_dots_.resize(dot_count);
    render_rgb_rows(*frame, blink_on, rows, fresh_dots_);
    dot_x0 = native_w;
    dot_x1 = -1;
    dot_y0 = frame_height;
    dot_y1 = -1;
    const auto row_bytes = static_cast<std::size_t>(native_w) * sizeof(std::uint32_t);
    for (int y = rows.first; y < rows.end; ++y) {
      const std::uint32_t* now = &fresh_dots_[static_cast<std::size_t>(y * native_w)];
      std::uint32_t* was = &dots_[static_cast<std::size_t>(y * native_w)];
      if (std::memcmp(now, was, row_bytes) == 0) continue;
      int first = 0;
      while (now[first] == was[first]) ++first;
      int last = native_w - 1;
      while (now[last] == was[last]) --last;
      std::memcpy(was, now, row_bytes);
      dot_x0 = std::min(dot_x0, first);
      dot_x1 = std::max(dot_x1, last);
      dot_y0 = std::min(dot_y0, y);
      dot_y1 = y;
    }
    if (dot_y1 < 0) return;  // nothing the window does not show already
  }
  // The picture's pixels that take any of those dots. The taps run in order across (and down),
  // so the first and the last of them are found by halving.
  const auto from = [](const std::vector<Tap>& taps, int dot) {
    if (taps.empty()) return 0;
    const auto at = std::partition_point(taps.begin(), taps.end() - 1, [dot](const Tap& t) { return t.second < dot; });
    return static_cast<int>(at - taps.begin());
  };
  const auto to = [](const std::vector<Tap>& taps, int dot) {
    if (taps.empty()) return 0;
    const auto after =
        std::partition_point(taps.begin() + 1, taps.end(), [dot](const Tap& t) { return t.first <= dot; });
    return static_cast<int>(after - taps.begin()) - 1;
  };
  const int x0 = from(columns_, dot_x0), x1 = to(columns_, dot_x1);
  const int y0 = from(rows_, dot_y0), y1 = to(rows_, dot_y1);

  if (whole_) SDL_FillRect(surface, nullptr, black);
  const bool lock = SDL_MUSTLOCK(surface);
  if (lock && SDL_LockSurface(surface) != 0) {
    whole_ = true;  // the dots were taken as shown but are not: all of them next time
    return;
  }
  if (picture_.w > 0 && picture_.h > 0) draw_rows(surface, x0, x1, y0, y1);
  if (lock) SDL_UnlockSurface(surface);
  const SDL_Rect changed = whole_ ? SDL_Rect{0, 0, surface->w, surface->h}
                                  : SDL_Rect{picture_.x + x0, picture_.y + y0, x1 - x0 + 1, y1 - y0 + 1};
  hand_over(window, *surface, {&changed, 1});
  if (whole_) remember_shown(*frame, blink_on);
  whole_ = false;
}

}  // namespace platform
