#include "platform/web/web_platform.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <deque>
#include <vector>

#include "platform/pacing.h"
#include "platform/render.h"
#include "platform/web/web_audio.h"
#include "platform/web/web_keys.h"
#include "platform/web/web_page.h"

namespace platform {

namespace {

// A poll that found no key, in a loop that animates, gives the browser this long (of the
// program's time, run ahead within the display frame like any sleep) before it looks again.
constexpr Counts idle_tick = counts_from_ms(1);
constexpr double ms_per_s = 1000.0;
constexpr double ns_per_ms = 1e6;

// 0xRRGGBB pixels as the canvas's bytes R, G, B, A; `rgba` holds four bytes a pixel.
void to_rgba(std::span<const std::uint32_t> rgb, std::span<std::uint8_t> rgba) {
  constexpr std::uint8_t opaque = 255;
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    rgba[i * 4] = static_cast<std::uint8_t>(rgb[i] >> 16);
    rgba[i * 4 + 1] = static_cast<std::uint8_t>(rgb[i] >> 8);
    rgba[i * 4 + 2] = static_cast<std::uint8_t>(rgb[i]);
    rgba[i * 4 + 3] = opaque;
  }
}

// The smallest rectangle that holds every dot in which `now` differs from `before` (pictures of
// `width` dots a row); empty if they are alike. A blink of the cursor changes one cell, and
// the page then redraws and composites only that cell.
web_page::Rect changed_rect(std::span<const std::uint32_t> before, std::span<const std::uint32_t> now, int width) {
  const auto row_length = static_cast<std::size_t>(width);
  const auto rows = static_cast<int>(now.size() / row_length);
  int top = rows, bottom = -1;
  std::size_t left = row_length, right = 0;
  for (int y = 0; y < rows; ++y) {
    const auto was = before.subspan(static_cast<std::size_t>(y) * row_length, row_length);
    const auto is = now.subspan(static_cast<std::size_t>(y) * row_length, row_length);
    const auto first = std::mismatch(is.begin(), is.end(), was.begin());
    if (first.first == is.end()) continue;
    const auto last = std::mismatch(is.rbegin(), is.rend(), was.rbegin());
    top = std::min(top, y);
    bottom = y;
    left = std::min(left, static_cast<std::size_t>(first.first - is.begin()));
    right = std::max(right, row_length - static_cast<std::size_t>(last.first - is.rbegin()));
  }
  if (bottom < 0) return {};
  return {static_cast<int>(left), top, static_cast<int>(right - left), bottom - top + 1};
}

}  // namespace

struct WebPlatform::Impl {
  Impl();
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // The game's clock: the page's, less the time the page was hidden. A hidden page holds it,
  // so that the game goes on exactly where it was when the player comes back.
  double elapsed_ms() const { return (hidden ? hidden_since_ms : emscripten_get_now()) - epoch_ms - hidden_ms; }
  PaceTime pace_now() const { return PaceTime(static_cast<std::int64_t>(elapsed_ms() * ns_per_ms)); }
  // The program's clock: the page's, or up to a display frame ahead of it where a sleep that
  // ended within the frame under way returned at once.
  Counts now() const { return pacer.game_now(pace_now()); }
  // Puts the latest picture on the canvas, its blink in the phase of `t`.
  void draw(PaceTime t);
  // Asks the page to draw at its next display frame if the canvas is out of date, or at the
  // display frame after the blink's next flip.
  void ask_for_draw(PaceTime t);
  // The page's display frame has come: the latest picture is drawn if it is not shown yet.
  void display_frame();
  // Returns to the browser until the program's clock reaches `deadline`, a key arrives
  // (`for_key`) or the page is shown again after it was hidden.
  void yield(std::optional<Counts> deadline, bool for_key);

  static EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* event, void* self);
  static EM_BOOL on_visibility(int type, const EmscriptenVisibilityChangeEvent* event, void* self);

  double epoch_ms = emscripten_get_now();
  bool hidden = false;
  double hidden_since_ms = 0;
  double hidden_ms = 0;  // how long the page has been hidden in all, up to its last showing
  std::deque<KeyEvent> keys;
  Frame frame;
  Pacer pacer;
  PollWatch polls;
  // When the page was last asked to draw (the program's time), while it has not drawn yet.
  std::optional<PaceTime> draw_asked_for;
  bool over = false;  // the program has ended: its last picture stays as drawn
  // What the page shows: the adapter's memory it was drawn from and its blink, the picture
  // and its width (0 before the first). Only the rows the memory changed in are rendered again,
  // so a blink or a moving ball costs a few rows, not the whole picture.
  Frame shown_frame;
  bool shown_blink = true;
  std::vector<std::uint32_t> shown;
  int shown_width = 0;
  std::vector<std::uint32_t> fresh;  // the rows rendered anew, in the picture's layout
  std::vector<std::uint8_t> rgba;
  WebAudio audio{epoch_ms};
  // For the page's test hook: every tone as the program gave it, and the waits for the player.
  std::vector<ToneEntry> tone_log;
  int waits = 0;
};

namespace {
WebPlatform::Impl* the_page = nullptr;  // the hook's exports find the back end here
}

WebPlatform::Impl::Impl() {
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, &Impl::on_key);
  emscripten_set_visibilitychange_callback(this, EM_FALSE, &Impl::on_visibility);
  EmscriptenVisibilityChangeEvent status{};
  if (emscripten_get_visibility_status(&status) == EMSCRIPTEN_RESULT_SUCCESS && status.hidden) {
    hidden = true;
    hidden_since_ms = epoch_ms;
  }
  the_page = this;
}

WebPlatform::Impl::~Impl() {
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, nullptr);
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr);
  the_page = nullptr;
}

EM_BOOL WebPlatform::Impl::on_visibility(int /*type*/, const EmscriptenVisibilityChangeEvent* event, void* self) {
  auto& p = *static_cast<Impl*>(self);
  const bool now_hidden = event->hidden != 0;
  if (now_hidden == p.hidden) return EM_FALSE;
  if (now_hidden) {
    p.hidden_since_ms = emscripten_get_now();
  } else {
    p.hidden_ms += emscripten_get_now() - p.hidden_since_ms;
    p.audio.set_epoch(p.epoch_ms + p.hidden_ms);
    // A draw asked for before the page was hidden was timed on the page's clock: asked anew.
    p.draw_asked_for.reset();
  }
  p.hidden = now_hidden;
  web_page::wake();
  return EM_FALSE;
}

EM_BOOL WebPlatform::Impl::on_key(int /*type*/, const EmscriptenKeyboardEvent* event, void* self) {
  auto& p = *static_cast<Impl*>(self);
  const std::string_view key(event->key);
  if (event->altKey && key == "Enter") {
    if (!event->repeat) web_page::toggle_fullscreen();
    return EM_TRUE;
  }
  const BrowserKeyResult result = keys_from_browser(
      {key, event->ctrlKey != 0, event->altKey != 0, event->metaKey != 0, event->code, event->shiftKey != 0});
  if (!result.keys.empty()) {
    p.keys.insert(p.keys.end(), result.keys.begin(), result.keys.end());
    web_page::wake();
  }
  return result.taken ? EM_TRUE : EM_FALSE;
}

void WebPlatform::Impl::draw(PaceTime t) {
  pacer.drawn(t);
  const bool blink = pacer.drawn_blink();
  const int width = frame.native_width();
  const auto row_length = static_cast<std::size_t>(width);
  const bool whole = width != shown_width;
  const RowRange rows = whole ? RowRange{0, frame_height} : changed_rows(shown_frame, shown_blink, frame, blink);
  copy_shown(frame, shown_frame, rows.first, rows.end);
  shown_blink = blink;
  if (rows.empty()) return;
  const auto dots = row_length * frame_height;
  shown.resize(dots);
  fresh.resize(dots);
  render_rgb_rows(frame, blink, rows, fresh);
  const auto first = static_cast<std::size_t>(rows.first) * row_length;
  const auto count = static_cast<std::size_t>(rows.end - rows.first) * row_length;
  const auto was = std::span(shown).subspan(first, count);
  const auto is = std::span(fresh).subspan(first, count);
  web_page::Rect at{0, 0, width, frame_height};
  if (!whole) {
    at = changed_rect(was, is, width);
    if (at.width == 0) return;
    at.y += rows.first;
  }
  std::copy(is.begin(), is.end(), was.begin());
  shown_width = width;
  const auto rect_row = static_cast<std::size_t>(at.width);
  rgba.resize(rect_row * static_cast<std::size_t>(at.height) * 4);
  for (int y = 0; y < at.height; ++y) {
    const auto from = static_cast<std::size_t>(at.y + y) * row_length + static_cast<std::size_t>(at.x);
    to_rgba(std::span(shown).subspan(from, rect_row),
            std::span(rgba).subspan(static_cast<std::size_t>(y) * rect_row * 4, rect_row * 4));
  }
  web_page::show(rgba, at, width, frame_height);
}

void WebPlatform::Impl::ask_for_draw(PaceTime t) {
  std::optional<PaceTime> when;
  if (pacer.needs_draw(t)) {
    when = t;
  } else if (const auto flip = pacer.next_blink(t)) {
    when = flip;
  }
  if (!when || (draw_asked_for && *draw_asked_for <= *when)) return;
  draw_asked_for = when;
  web_page::request_draw(static_cast<double>((*when - t).count()) / ns_per_ms);
}

void WebPlatform::Impl::display_frame() {
  draw_asked_for.reset();
  if (hidden || over) return;
  const PaceTime t = pace_now();
  if (pacer.needs_draw(t)) draw(t);
  ask_for_draw(t);
}

void WebPlatform::Impl::yield(std::optional<Counts> deadline, bool for_key) {
  for (;;) {
    if (hidden) {
      // Nothing of the game happens until the page is shown again.
      web_page::wait(-1.0);
      continue;
    }
    const PaceTime t = pace_now();
    audio.pump(pacer.game_now(t));
    if (for_key && !keys.empty()) return;
    // The picture is drawn by the page at its next display frame, the latest one handed over
    // by then, and the blink by the page alone: neither wakes the program.
    ask_for_draw(t);
    if (deadline) {
      if (*deadline <= pacer.game_now(t)) return;
      // Nothing the player could notice comes before the deadline: the program's time passes
      // at once, as if it had slept, and the page sleeps once for the whole display frame.
      if (pacer.run_ahead_to(*deadline, t, !keys.empty())) return;
    }
    std::optional<PaceTime> until;
    if (deadline) until = pacer.wake_for(*deadline);
    // The sound is rendered ahead of time, in buffers the page plays a fixed latency behind.
    if (audio.busy()) {
      const PaceTime pump = t + time_at(WebAudio::pump_period);
      until = until ? std::min(*until, pump) : pump;
    }
    web_page::wait(until ? std::max(0.0, static_cast<double>((*until - t).count()) / ns_per_ms) : -1.0);
  }
}

WebPlatform::WebPlatform() : impl_(std::make_unique<Impl>()) { web_page::set_state(web_page::State::running); }

WebPlatform::~WebPlatform() = default;

Counts WebPlatform::now() {
  impl_->polls.acted();
  return impl_->now();
}

TimeOfDay WebPlatform::time_of_day() {
  impl_->polls.acted();
  const std::time_t seconds = std::time(nullptr);
  std::tm local{};
  localtime_r(&seconds, &local);
  constexpr double ms_per_hundredth = 10.0;
  const double into_second = std::fmod(emscripten_date_now(), ms_per_s);
  return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(into_second / ms_per_hundredth)};
}

void WebPlatform::present(const Frame& frame) {
  Impl& p = *impl_;
  if (!p.pacer.has_picture() || frame.version != p.frame.version) {
    copy_shown(frame, p.frame);
    p.pacer.new_picture(frame_blinks(frame));
    p.polls.acted();
  }
}

std::optional<KeyEvent> WebPlatform::take_key() {
  Impl& p = *impl_;
  p.audio.pump(p.now());
  if (p.keys.empty()) return std::nullopt;
  const KeyEvent key = p.keys.front();
  p.keys.pop_front();
  p.polls.acted();  // the program has something new to act on
  return key;
}

void WebPlatform::sleep_until(Counts deadline) {
  impl_->polls.acted();
  impl_->yield(deadline, false);
}

void WebPlatform::wait_for_key() {
  Impl& p = *impl_;
  if (!p.keys.empty()) return;
  ++p.waits;
  web_page::set_state(web_page::State::waiting);
  p.yield(std::nullopt, true);
  web_page::set_state(web_page::State::running);
}

void WebPlatform::idle() {
  Impl& p = *impl_;
  web_page::set_state(web_page::State::waiting);
  // A poll loop that changes nothing between its polls waits on the key event itself; one that
  // animates gets a short tick of its clock.
  if (p.polls.idle_poll()) {
    p.yield(std::nullopt, true);
  } else {
    p.yield(p.now() + idle_tick, true);
  }
  web_page::set_state(web_page::State::running);
}

void WebPlatform::start_tone(const ToneEntry& entry) {
  impl_->polls.acted();
  impl_->audio.start_tone(entry);
  impl_->tone_log.push_back(entry);
}

void WebPlatform::stop_tones(Counts at) {
  impl_->polls.acted();
  impl_->audio.stop_tones(at);
  auto& log = impl_->tone_log;
  std::erase_if(log, [at](const ToneEntry& e) { return e.start >= at; });
  for (ToneEntry& e : log) {
    if (e.start + e.length > at) e.length = at - e.start;
  }
}

void WebPlatform::hold_after_error() {
  Impl& p = *impl_;
  p.keys.clear();
  p.pacer.mark_dirty();
  wait_for_key();
}

bool WebPlatform::make_files_durable() { return web_page::store_files(); }

// The page's files are its own copy of the site's store: an update of a shared file first takes
// the hold all the site's pages share and brings the copy up to date, as a desktop game reads
// the board afresh under its lock file.
bool WebPlatform::hold_for_update(const std::string& name, const std::function<HoldTry()>& try_take,
                                  Counts notice_after, const std::function<void()>& notice) {
  web_page::begin_shared_update();
  const bool taken = Platform::hold_for_update(name, try_take, notice_after, notice);
  if (!taken) web_page::end_shared_update();
  return taken;
}

void WebPlatform::update_ended(const std::string& /*name*/) { web_page::end_shared_update(); }

void WebPlatform::ended() {
  // An update a fatal error cut short was never ended: the other pages must not wait for it.
  web_page::end_shared_update();
  // No display frame comes for an ended program: its last picture is drawn now.
  Impl& p = *impl_;
  if (p.pacer.has_picture()) p.draw(p.pace_now());
  p.over = true;
  web_page::set_state(web_page::State::ended);
}

}  // namespace platform

// The page's test hook (window.cga) reads the machine through these.
extern "C" {

// The last picture at one pixel per dot, blinking text shown, as RGBA; its width comes from
// cga_frame_width. Null before the first picture.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* cga_frame_rgba() {
  using platform::the_page;
  if (the_page == nullptr || !the_page->pacer.has_picture()) return nullptr;
  static std::vector<std::uint32_t> rgb;
  static std::vector<std::uint8_t> rgba;
  rgb.resize(static_cast<std::size_t>(the_page->frame.native_width()) * platform::frame_height);
  platform::render_rgb(the_page->frame, true, rgb);
  rgba.resize(rgb.size() * 4);
  platform::to_rgba(rgb, rgba);
  return rgba.data();
}

EMSCRIPTEN_KEEPALIVE int cga_frame_width() {
  using platform::the_page;
  return the_page == nullptr || !the_page->pacer.has_picture() ? 0 : the_page->frame.native_width();
}

// The tone log as start, length and frequency triples, start and length in sub-ticks;
// cga_tone_count entries.
EMSCRIPTEN_KEEPALIVE const std::int32_t* cga_tone_log() {
  using platform::the_page;
  static std::vector<std::int32_t> flat;
  flat.clear();
  if (the_page == nullptr) return flat.data();
  for (const auto& t : the_page->tone_log) {
    flat.push_back(static_cast<std::int32_t>(t.start / platform::counts_per_subtick));
    flat.push_back(static_cast<std::int32_t>(t.length / platform::counts_per_subtick));
    flat.push_back(t.frequency);
  }
  return flat.data();
}

EMSCRIPTEN_KEEPALIVE int cga_tone_count() {
  using platform::the_page;
  return the_page == nullptr ? 0 : static_cast<int>(the_page->tone_log.size());
}

// The game's clock in milliseconds: it stands still while the page is hidden.
EMSCRIPTEN_KEEPALIVE double cga_clock_ms() {
  using platform::the_page;
  return the_page == nullptr ? 0.0 : the_page->elapsed_ms();
}

// The page's display frame after a draw was asked for (requestAnimationFrame).
EMSCRIPTEN_KEEPALIVE void cga_display_frame() {
  if (platform::the_page != nullptr) platform::the_page->display_frame();
}

EMSCRIPTEN_KEEPALIVE int cga_waits() {
  using platform::the_page;
  return the_page == nullptr ? 0 : the_page->waits;
}
}
