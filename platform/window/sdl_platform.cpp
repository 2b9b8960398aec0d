#include "platform/window/sdl_platform.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "platform/window/sdl_audio.h"
#include "platform/window/sdl_clock.h"
#include "platform/window/sdl_keys.h"
#include "platform/window/sdl_video.h"

namespace platform {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

// The adapter blinks text and the cursor every 16 frames of its 60 Hz picture.
constexpr auto blink_half_period = duration_cast<HostClock::duration>(std::chrono::microseconds(266667));
// The last stretch before a deadline is slept precisely instead of waiting for events, whose
// timeout is only good to a millisecond.
constexpr auto precise_sleep = milliseconds(4);
constexpr auto precise_sleep_longest = milliseconds(5);
// Outside a wait the picture is drawn only if that is quick: a wait with a deadline may follow.
constexpr auto quick_draw = milliseconds(1);
// No picture waits longer than this for the program to leave it time to be drawn.
constexpr auto longest_picture_delay = milliseconds(100);
// A poll that found no key gives the host this long before the program looks again.
constexpr auto idle_tick = milliseconds(1);
// A sleep this short with no picture falling due in it and no key to wait for is one sleep, not
// a wait for events: the program takes no key before it ends, and a closed or uncovered window
// is seen this much later at most.
constexpr auto deaf_sleep_longest = milliseconds(60);

// Video drivers that show nothing to a player. SDL falls back on them when it reaches no
// display, and the program would then run on in a window no one sees; they serve only those who
// ask for them by name (tests and tools, through SDL_VIDEODRIVER).
constexpr std::array<std::string_view, 3> unseen_video_drivers{"offscreen", "dummy", "evdev"};

// The drivers SDL may choose from when none is asked for, in SDL's order, separated by commas.
std::string seen_video_drivers() {
  std::string list;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string_view name = SDL_GetVideoDriver(i);
    if (std::find(unseen_video_drivers.begin(), unseen_video_drivers.end(), name) != unseen_video_drivers.end()) {
      continue;
    }
    if (!list.empty()) list += ',';
    list += name;
  }
  return list;
}

bool unset(const char* variable) {
  const char* value = SDL_getenv(variable);
  return value == nullptr || *value == '\0';
}

// Why no display was reached, in the player's terms.
std::string no_display_reason() {
  if (unset("DISPLAY") && unset("WAYLAND_DISPLAY")) return "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
  return SDL_GetError();
}

// SDL for the life of the back end: initialised first, shut down after everything else.
struct SdlLibrary {
  SdlLibrary() {
    SDL_SetMainReady();
    if (SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr) {
      const std::string drivers = seen_video_drivers();
      if (drivers.empty()) throw std::runtime_error("cannot open a window: this SDL has no display driver");
      SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      throw std::runtime_error("cannot open a window: " + no_display_reason());
    }
  }
  ~SdlLibrary() { SDL_Quit(); }
  SdlLibrary(const SdlLibrary&) = delete;
  SdlLibrary& operator=(const SdlLibrary&) = delete;
};

}  // namespace

// Takes the time when constructed: between two members, the time the first was done.
struct TimeMark {
  HostClock::time_point at = HostClock::now();
};

struct SdlPlatform::Impl {
  explicit Impl(const std::string& title) : video(title), audio(epoch) {
    refresh_period = duration_cast<HostClock::duration>(std::chrono::duration<double>(1.0 / video.refresh_hz()));
    SDL_StartTextInput();
    // Black at once, so the window never shows what lay under it. The first show also sets up
    // the window's pixels, which the program's first picture then finds ready.
    video.show(nullptr, true);
    startup = {epoch, after_display.at, after_window.at, after_audio.at, HostClock::now()};
  }

  void handle(const SDL_Event& event);
  void drain_events();
  void check_open() const {
    if (closed) throw Stop{0, "window closed"};
  }
  bool blink_on(HostClock::time_point t) const { return (t - epoch) / blink_half_period % 2 == 0; }
  // The time of the next picture to show, if one is waiting or a blink is due.
  std::optional<HostClock::time_point> next_draw(HostClock::time_point t) const;
  // Draws the picture if one is due and drawing it is expected to be done by `must_end`.
  void draw_if_due(HostClock::time_point t, HostClock::time_point must_end = HostClock::time_point::max());
  // Shows pictures and takes events until `deadline`, until a key has arrived (`for_key`) or
  // until the window closes, whichever comes first.
  void wait(std::optional<HostClock::time_point> deadline, bool for_key);

  HostClock::time_point epoch = HostClock::now();
  SdlLibrary library;
  TimeMark after_display;
  SdlVideo video;
  TimeMark after_window;
  SdlAudio audio;
  TimeMark after_audio;
  StartupTimes startup;
  HostClock::duration refresh_period{};
  std::deque<KeyEvent> keys;
  bool swallow_text = false;
  bool closed = false;
  Frame frame;
  bool have_frame = false;
  bool blinks = false;
  bool dirty = false;
  bool drawn_blink = true;
  HostClock::time_point last_draw{};
  HostClock::duration draw_cost{};
  mutable std::mutex stats_mutex;  // the stats are read by whoever measures, on any thread
  DrawStats stats;
};

void SdlPlatform::Impl::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: closed = true; break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: closed = true; break;
        case SDL_WINDOWEVENT_ENTER:
        case SDL_WINDOWEVENT_LEAVE:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_TAKE_FOCUS:
        case SDL_WINDOWEVENT_HIT_TEST: break;  // the pointer or the focus moved: the pixels stay
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        case SDL_WINDOWEVENT_MOVED:
          refresh_period = duration_cast<HostClock::duration>(std::chrono::duration<double>(1.0 / video.refresh_hz()));
          dirty = true;
          break;
        default:
          // A resize, an uncovering or a restore: the picture has to be drawn again.
          video.redraw_all();
          dirty = true;
          break;
      }
      break;
    case SDL_RENDER_DEVICE_RESET:
      video.drop_textures();
      dirty = true;
      break;
    case SDL_RENDER_TARGETS_RESET: dirty = true; break;
    case SDL_KEYDOWN:
      if (is_fullscreen_toggle(event.key.keysym)) {
        if (event.key.repeat == 0) video.toggle_fullscreen();
        swallow_text = true;
      } else {
        const KeyDownResult result = key_from_press(event.key.keysym);
        if (result.key) keys.push_back(*result.key);
        swallow_text = result.swallow_text;
      }
      break;
    case SDL_KEYUP: swallow_text = false; break;
    case SDL_TEXTINPUT:
      if (swallow_text) {
        swallow_text = false;
      } else {
        for (const KeyEvent key : keys_from_text(event.text.text)) keys.push_back(key);
      }
      break;
    default: break;
  }
}

void SdlPlatform::Impl::drain_events() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) handle(event);
}

std::optional<HostClock::time_point> SdlPlatform::Impl::next_draw(HostClock::time_point t) const {
  std::optional<HostClock::time_point> next;
  if (dirty) next = last_draw + refresh_period;
  if (have_frame && blinks) {
    const auto flip = epoch + ((t - epoch) / blink_half_period + 1) * blink_half_period;
    const auto when = std::max(flip, last_draw + refresh_period);
    if (!next || when < *next) next = when;
  }
  return next;
}

void SdlPlatform::Impl::draw_if_due(HostClock::time_point t, HostClock::time_point must_end) {
  if (have_frame && blinks && blink_on(t) != drawn_blink) dirty = true;
  if (!dirty || t < last_draw + refresh_period) return;
  // A picture that would hold the program past its deadline waits for the next chance, unless
  // it has waited long already.
  if (t + draw_cost > must_end && t < last_draw + longest_picture_delay) return;
  drawn_blink = blink_on(t);
  video.show(have_frame ? &frame : nullptr, drawn_blink);
  dirty = false;
  // Black before the program's first picture is only a placeholder: it holds that picture back
  // neither by the display frame after it nor by its cost.
  if (!have_frame) return;
  last_draw = t;
  const auto shown = HostClock::now();
  // The cost is remembered at its recent worst, so that one quick draw does not mislead.
  const auto cost = shown - t;
  draw_cost = cost > draw_cost ? cost : (draw_cost * 15 + cost) / 16;
  const std::lock_guard lock(stats_mutex);
  if (stats.frames == 0) stats.first_present = shown;
  ++stats.frames;
  stats.version = frame.version;
  stats.last_present = shown;
  stats.drawing += cost;
}

void SdlPlatform::Impl::wait(std::optional<HostClock::time_point> deadline, bool for_key) {
  for (;;) {
    drain_events();
    if (closed || (for_key && !keys.empty())) return;
    auto t = HostClock::now();
    draw_if_due(t, deadline.value_or(HostClock::time_point::max()));
    t = HostClock::now();
    if (deadline && t >= *deadline) return;
    if (deadline && *deadline - t <= precise_sleep_longest) {
      // The last stretch: a picture falling due in it is drawn after the deadline.
      std::this_thread::sleep_until(*deadline);
      continue;
    }
    const auto draw = next_draw(t);
    if (deadline && !for_key && *deadline - t <= deaf_sleep_longest && (!draw || *draw >= *deadline)) {
      std::this_thread::sleep_until(*deadline);
      continue;
    }
    std::optional<std::int64_t> timeout_ms;
    if (draw && *draw > t) {
      timeout_ms = duration_cast<milliseconds>(*draw - t + milliseconds(1) - HostClock::duration(1)).count();
    }
    if (deadline) {
      const std::int64_t to_deadline = duration_cast<milliseconds>(*deadline - t - precise_sleep).count();
      timeout_ms = std::min(timeout_ms.value_or(to_deadline), to_deadline);
    }
    SDL_Event event;
    const int got = timeout_ms ? SDL_WaitEventTimeout(&event, static_cast<int>(std::max<std::int64_t>(1, *timeout_ms)))
                               : SDL_WaitEvent(&event);
    if (got != 0) handle(event);
  }
}

SdlPlatform::SdlPlatform(const std::string& title) : impl_(std::make_unique<Impl>(title)) {}

SdlPlatform::~SdlPlatform() = default;

Counts SdlPlatform::now() { return counts_between(impl_->epoch, HostClock::now()); }

TimeOfDay SdlPlatform::time_of_day() {
  const auto t = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto into_second = duration_cast<milliseconds>(t.time_since_epoch()) % 1000;
  return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(into_second.count() / 10)};
}

void SdlPlatform::present(const Frame& frame) {
  Impl& p = *impl_;
  p.drain_events();
  p.check_open();
  if (!p.have_frame || frame.version != p.frame.version) {
    copy_shown(frame, p.frame);
    p.have_frame = true;
    p.blinks = frame_blinks(frame);
    p.dirty = true;
  }
  const auto t = HostClock::now();
  p.draw_if_due(t, t + quick_draw);
}

std::optional<KeyEvent> SdlPlatform::take_key() {
  Impl& p = *impl_;
  p.drain_events();
  p.check_open();
  const auto t = HostClock::now();
  p.draw_if_due(t, t + quick_draw);
  if (p.keys.empty()) return std::nullopt;
  const KeyEvent key = p.keys.front();
  p.keys.pop_front();
  return key;
}

void SdlPlatform::sleep_until(Counts deadline) {
  impl_->wait(time_of_counts(impl_->epoch, deadline), false);
  impl_->check_open();
}

void SdlPlatform::wait_for_key() {
  impl_->wait(std::nullopt, true);
  impl_->check_open();
}

void SdlPlatform::idle() {
  impl_->wait(HostClock::now() + idle_tick, true);
  impl_->check_open();
}

void SdlPlatform::start_tone(const ToneEntry& entry) { impl_->audio.start_tone(entry); }

void SdlPlatform::stop_tones(Counts at) { impl_->audio.stop_tones(at); }

SdlPlatform::DrawStats SdlPlatform::draw_stats() const {
  const std::lock_guard lock(impl_->stats_mutex);
  return impl_->stats;
}

SdlPlatform::StartupTimes SdlPlatform::startup_times() const { return impl_->startup; }

SdlPlatform::SoundStats SdlPlatform::sound_stats() const { return impl_->audio.stats(); }

void SdlPlatform::hold_after_error() {
  Impl& p = *impl_;
  p.drain_events();
  p.keys.clear();
  p.dirty = true;
  p.wait(std::nullopt, true);
}

}  // namespace platform
