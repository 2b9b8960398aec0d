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

#include "platform/frame_copy.h"
#include "platform/host_files.h"
#include "platform/pacing.h"
#include "platform/window/sdl_audio.h"
#include "platform/window/sdl_clock.h"
#include "platform/window/sdl_keys.h"
#include "platform/window/sdl_video.h"
#include "platform/window/x11_events.h"

namespace platform {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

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
  void take_refresh_period();
  // Host time as the pacing core counts it, and back.
  PaceTime pace_time(HostClock::time_point t) const { return std::chrono::duration_cast<PaceTime>(t - epoch); }
  HostClock::time_point host_time(PaceTime t) const { return epoch + duration_cast<HostClock::duration>(t); }
  Counts game_now() const { return pacer.game_now(pace_time(HostClock::now())); }
  // Draws the picture if one is due and drawing it is expected to be done by `must_end`.
  void draw_if_due(HostClock::time_point t, HostClock::time_point must_end = HostClock::time_point::max());
  // Shows pictures and takes events until the program's clock reaches `deadline`, until a key
  // has arrived (`for_key`) or until the window closes, whichever comes first.
  void wait(std::optional<Counts> deadline, bool for_key);
  // Sleeps until `until` (without one, for as long as it takes) or until an event arrives.
  void wait_for_event(std::optional<HostClock::time_point> until);
  // SDL's waits read the display's connection last thing before they return: the next
  // drain_events need not read it again at once. Each reading that finds nothing is two failed
  // reads of the connection.
  void read_display() { next_pump = HostClock::now() + pump_interval; }

  HostClock::time_point epoch = HostClock::now();
  SdlLibrary library;
  TimeMark after_display;
  SdlVideo video;
  std::unique_ptr<X11EventWait> x11_wait = X11EventWait::open(video.window());  // none: SDL's wait
  TimeMark after_window;
  SdlAudio audio;
  TimeMark after_audio;
  StartupTimes startup;
  Pacer pacer;
  PollWatch polls;
  HostClock::time_point next_pump{};  // when drain_events next reads the display's connection
  std::deque<KeyEvent> keys;
  bool swallow_text = false;
  bool closed = false;
  FrameCopy frame;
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
          pacer.mark_dirty();
          break;
        default:
          // A resize, an uncovering or a restore: the picture has to be drawn again.
          video.redraw_all();
          pacer.mark_dirty();
          break;
      }
      break;
    case SDL_RENDER_DEVICE_RESET:
      video.drop_textures();
      pacer.mark_dirty();
      break;
    case SDL_RENDER_TARGETS_RESET: pacer.mark_dirty(); break;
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
  pacer.set_refresh_period(duration_cast<PaceTime>(std::chrono::duration<double>(1.0 / video.refresh_hz())));
}

void SdlPlatform::Impl::draw_if_due(HostClock::time_point t, HostClock::time_point must_end) {
  const PaceTime at = pace_time(t);
  if (!pacer.due(at)) return;
  // A picture that would hold the program past its deadline waits for the next chance, unless
  // it has waited long already.
  if (t + draw_cost > must_end && at < pacer.last_draw() + longest_picture_delay) return;
  const bool have_frame = pacer.has_picture();
  // Black before the program's first picture is only a placeholder: it holds that picture back
  // neither by the display frame after it nor by its cost.
  pacer.drawn(at, have_frame);
  video.show(have_frame ? &frame.frame() : nullptr, pacer.drawn_blink());
  if (!have_frame) return;
  const auto shown = HostClock::now();
  // The cost is remembered at its recent worst, so that one quick draw does not mislead.
  const auto cost = shown - t;
  draw_cost = cost > draw_cost ? cost : (draw_cost * 15 + cost) / 16;
  const std::lock_guard lock(stats_mutex);
  if (stats.frames == 0) stats.first_present = shown;
  ++stats.frames;
  stats.version = frame.frame().version;
  stats.last_present = shown;
  stats.drawing += cost;
}

void SdlPlatform::Impl::wait_for_event(std::optional<HostClock::time_point> until) {
  int timeout_ms = -1;
  if (until) {
    const auto t = HostClock::now();
    if (*until <= t) return;
    // Rounded up: the wait's timeout is in whole milliseconds, and waking early only to sleep
    // again would cost a wake-up.
    const auto timeout = duration_cast<milliseconds>(*until - t + milliseconds(1) - HostClock::duration(1)).count();
    timeout_ms = static_cast<int>(std::max<std::int64_t>(1, timeout));
  }
  if (x11_wait != nullptr) {
    // What came is read by SDL's pump and handled by the next drain_events. After a wait that
    // found nothing the connection holds nothing new either.
    if (x11_wait->wait(timeout_ms)) SDL_PumpEvents();
    read_display();
    return;
  }
  SDL_Event event;
  const int got = timeout_ms < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeout_ms);
  read_display();
  if (got != 0) handle(event);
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
      if (pacer.run_ahead_to(*deadline, pace_time(t), !keys.empty())) return;
    }
    // Until the frame in which the deadline falls has begun, or the next picture is due, or an
    // event comes. Tones need no wake: they are added ahead of time, and the sound runs more
    // than a display frame behind the clock.
    const auto until = pacer.wake_at(pace_time(t), deadline);
    wait_for_event(until ? std::optional(host_time(*until)) : std::nullopt);
  }
}

SdlPlatform::SdlPlatform(const std::string& title) : impl_(std::make_unique<Impl>(title)) {}

SdlPlatform::~SdlPlatform() = default;

Counts SdlPlatform::now() {
  impl_->polls.acted();
  return impl_->game_now();
}

TimeOfDay SdlPlatform::time_of_day() {
  impl_->polls.acted();
  return host::local_time_of_day();
}

void SdlPlatform::present(const Frame& frame) {
  Impl& p = *impl_;
  p.drain_events();
  p.check_open();
  if (p.frame.take(frame) || !p.pacer.has_picture()) {
    p.pacer.new_picture(frame_blinks(frame));
    p.polls.acted();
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
  p.polls.acted();  // the program has something new to act on
  return key;
}

void SdlPlatform::sleep_until(Counts deadline) {
  impl_->polls.acted();
  impl_->wait(deadline, false);
  impl_->check_open();
}

void SdlPlatform::wait_for_key() {
  impl_->wait(std::nullopt, true);
  impl_->check_open();
}

void SdlPlatform::idle() {
  Impl& p = *impl_;
  // A poll loop that changes nothing between its polls waits for the key itself; one that
  // animates gets a short tick, run ahead within the display frame like any sleep.
  if (p.polls.idle_poll()) {
    p.wait(std::nullopt, true);
  } else {
    p.wait(p.game_now() + idle_tick, true);
  }
  p.check_open();
}

void SdlPlatform::start_tone(const ToneEntry& entry) {
  impl_->polls.acted();
  impl_->audio.start_tone(entry);
}

void SdlPlatform::stop_tones(Counts at) {
  impl_->polls.acted();
  impl_->audio.stop_tones(at);
}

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
  p.pacer.mark_dirty();
  p.wait(std::nullopt, true);
}

}  // namespace platform
