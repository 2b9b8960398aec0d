#include "platform/window/sdl_platform.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "platform/host_files.h"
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
// Outside a wait the picture is drawn only if that is quick: a wait with a deadline may follow.
constexpr auto quick_draw = milliseconds(1);
// No picture waits longer than this for the program to leave it time to be drawn.
constexpr auto longest_picture_delay = milliseconds(100);
// The display's connection is read at most this often outside a wait, which reads it itself: a
// key is taken at most this much later than it could be.
constexpr auto pump_interval = milliseconds(1);
// A poll that found no key gives the host this long (of the program's time) before the program
// looks again.
constexpr Counts idle_tick = counts_from_ms(1);

// Video drivers that show nothing to a player. SDL falls back on them when it reaches no
// display, and the program would then run on in a window no one sees; they serve only those who
// ask for them by name (tests and tools, through SDL_VIDEODRIVER).
constexpr std::array<std::string_view, 3> unseen_video_drivers{"offscreen", "dummy", "evdev"};

bool unset(const char* variable) {
  const char* value = SDL_getenv(variable);
  return value == nullptr || *value == '\0';
}

bool absolute(const char* variable) {
  const char* value = SDL_getenv(variable);
  return value != nullptr && value[0] == '/';
}

// Whether the Wayland library has a way to a display. It finds one through WAYLAND_SOCKET,
// a WAYLAND_DISPLAY that is a path, or a socket in XDG_RUNTIME_DIR; without any, asking it
// only has it write an error line of its own about XDG_RUNTIME_DIR before it fails.
bool wayland_reachable() {
  return !unset("WAYLAND_SOCKET") || absolute("WAYLAND_DISPLAY") || absolute("XDG_RUNTIME_DIR");
}

// The drivers SDL may choose from when none is asked for, in SDL's order, separated by commas.
std::string seen_video_drivers() {
  std::string list;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string_view name = SDL_GetVideoDriver(i);
    if (std::find(unseen_video_drivers.begin(), unseen_video_drivers.end(), name) != unseen_video_drivers.end()) {
      continue;
    }
    if (name == "wayland" && !wayland_reachable()) continue;
    if (!list.empty()) list += ',';
    list += name;
  }
  return list;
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
    take_refresh_period();
    last_draw = epoch - refresh_period;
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
  void take_refresh_period();
  // The display frame under way at `t` began at frame_start(t) and ends at frame_end(t). The
  // frames are counted from the epoch, at most one picture is shown in each, and the program's
  // clock runs ahead of the host's at most to the end of the frame under way.
  HostClock::time_point frame_start(HostClock::time_point t) const {
    return epoch + (t - epoch) / refresh_period * refresh_period;
  }
  HostClock::time_point frame_end(HostClock::time_point t) const { return frame_start(t) + refresh_period; }
  Counts host_now() const { return counts_between(epoch, HostClock::now()); }
  Counts game_now() const { return std::max(host_now(), game_clock); }
  // The time of the next picture to show, if one is waiting or a blink is due.
  std::optional<HostClock::time_point> next_draw(HostClock::time_point t) const;
  // Draws the picture if one is due and drawing it is expected to be done by `must_end`.
  void draw_if_due(HostClock::time_point t, HostClock::time_point must_end = HostClock::time_point::max());
  // Whether a sleep until `deadline` (program time) can end at once with the program's clock
  // moved on to it: the deadline falls in the display frame under way, so nothing would be
  // shown before it; or a key waits and the clock stays within a frame of the host's.
  bool can_run_ahead_to(Counts deadline, HostClock::time_point t) const;
  // Shows pictures and takes events until the program's clock reaches `deadline`, until a key
  // has arrived (`for_key`) or until the window closes, whichever comes first.
  void wait(std::optional<Counts> deadline, bool for_key);
  // Sleeps until `until`, or until an event arrives and is handled.
  void wait_for_event(HostClock::time_point until);

  HostClock::time_point epoch = HostClock::now();
  SdlLibrary library;
  TimeMark after_display;
  SdlVideo video;
  TimeMark after_window;
  SdlAudio audio;
  TimeMark after_audio;
  StartupTimes startup;
  HostClock::duration refresh_period{};
  HostClock::time_point next_pump{};  // when drain_events next reads the display's connection
  // The program's clock where sleeps have run it ahead of the host's, within a display frame.
  Counts game_clock = 0;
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
          take_refresh_period();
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
  // Reading the display's connection is a few system calls; a program that runs ahead through
  // a display frame looks for keys hundreds of times in a fraction of a millisecond.
  const auto t = HostClock::now();
  if (t >= next_pump) {
    SDL_PumpEvents();
    next_pump = t + pump_interval;
  }
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle(event);
}

void SdlPlatform::Impl::take_refresh_period() {
  refresh_period = duration_cast<HostClock::duration>(std::chrono::duration<double>(1.0 / video.refresh_hz()));
}

std::optional<HostClock::time_point> SdlPlatform::Impl::next_draw(HostClock::time_point t) const {
  std::optional<HostClock::time_point> next;
  const auto frame_after_last = frame_end(last_draw);
  if (dirty) next = frame_after_last;
  if (have_frame && blinks) {
    const auto flip = epoch + ((t - epoch) / blink_half_period + 1) * blink_half_period;
    const auto when = std::max(flip, frame_after_last);
    if (!next || when < *next) next = when;
  }
  return next;
}

void SdlPlatform::Impl::draw_if_due(HostClock::time_point t, HostClock::time_point must_end) {
  if (have_frame && blinks && blink_on(t) != drawn_blink) dirty = true;
  if (!dirty || t < frame_end(last_draw)) return;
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

bool SdlPlatform::Impl::can_run_ahead_to(Counts deadline, HostClock::time_point t) const {
  const auto at = time_of_counts(epoch, deadline);
  return at <= frame_end(t) || (!keys.empty() && at <= t + refresh_period);
}

void SdlPlatform::Impl::wait_for_event(HostClock::time_point until) {
  const auto t = HostClock::now();
  if (until <= t) return;
  // Rounded up: the wait's timeout is in whole milliseconds, and waking early only to sleep
  // again would cost a wake-up.
  const auto timeout = duration_cast<milliseconds>(until - t + milliseconds(1) - HostClock::duration(1)).count();
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, static_cast<int>(std::max<std::int64_t>(1, timeout))) != 0) handle(event);
}

void SdlPlatform::Impl::wait(std::optional<Counts> deadline, bool for_key) {
  for (;;) {
    drain_events();
    if (closed || (for_key && !keys.empty())) return;
    const auto t = HostClock::now();
    draw_if_due(t);
    if (deadline) {
      if (*deadline <= game_now()) return;
      // Nothing the player could notice comes before the deadline: the program's time passes
      // at once, as if it had slept, and the host sleeps once for the whole display frame.
      if (can_run_ahead_to(*deadline, t)) {
        game_clock = std::max(game_clock, *deadline);
        return;
      }
    }
    // Until the frame in which the deadline falls has begun, or the next picture is due, or an
    // event comes. Tones need no wake: they are added ahead of time, and the sound runs more
    // than a display frame behind the clock.
    std::optional<HostClock::time_point> until = next_draw(t);
    if (deadline) {
      const auto deadline_frame = frame_start(time_of_counts(epoch, *deadline) - HostClock::duration(1));
      until = until ? std::min(*until, deadline_frame) : deadline_frame;
    }
    if (until) {
      wait_for_event(*until);
    } else {
      SDL_Event event;
      if (SDL_WaitEvent(&event) != 0) handle(event);
    }
  }
}

SdlPlatform::SdlPlatform(const std::string& title) : impl_(std::make_unique<Impl>(title)) {}

SdlPlatform::~SdlPlatform() = default;

Counts SdlPlatform::now() { return impl_->game_now(); }

TimeOfDay SdlPlatform::time_of_day() { return host::local_time_of_day(); }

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
  impl_->wait(deadline, false);
  impl_->check_open();
}

void SdlPlatform::wait_for_key() {
  impl_->wait(std::nullopt, true);
  impl_->check_open();
}

void SdlPlatform::idle() {
  impl_->wait(impl_->game_now() + idle_tick, true);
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
