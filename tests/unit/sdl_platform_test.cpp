#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "golf/state.h"
#include "golf/title.h"
#include "platform/render.h"
#include "platform/speaker.h"
#include "platform/window/sdl_platform.h"
#include "services/session.h"
#include "support/sdl_recording.h"
#include "support/test_support.h"

namespace {

using platform::Counts;
using platform::Frame;
using platform::KeyEvent;
using platform::SdlPlatform;
using platform::ToneEntry;

constexpr const char* title = "Window back end test";

// Whether a thread of this process has a name that starts with `prefix`.
bool has_thread_named(std::string_view prefix) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name.starts_with(prefix)) return true;
  }
  return false;
}

class SdlPlatformTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }

  // The window the back end opened, found by its title.
  static SDL_Window* window() {
    for (Uint32 id = 1; id < 64; ++id) {
      SDL_Window* w = SDL_GetWindowFromID(id);
      if (w != nullptr && std::strcmp(SDL_GetWindowTitle(w), title) == 0) return w;
    }
    return nullptr;
  }

  // A key press as the host sends it: the press, the text it types (if any), the release.
  static void push_key(SDL_Keycode sym, Uint16 mod = KMOD_NONE, const char* text = nullptr) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
    if (text != nullptr) push_text(text);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
  }

  static void push_text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
    SDL_PushEvent(&e);
  }

  static void push_quit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
  }

  static std::vector<KeyEvent> take_all(SdlPlatform& p) {
    std::vector<KeyEvent> keys;
    while (auto k = p.take_key()) keys.push_back(*k);
    return keys;
  }

  static Counts ms(int n) { return platform::counts_from_ms(n); }
  // A frame of the dummy display, which reports no rate and is taken for 60 Hz.
  static constexpr Counts one_frame = platform::counts_from_us(16667);

  // Lets the back end show pictures until what it reports presented satisfies `done`: the
  // picture is drawn inside the back end's waits, so the test keeps waiting in short steps.
  // False if that has not happened after a generous time.
  template <class Done>
  static bool present_until(SdlPlatform& p, Done done) {
    const auto give_up = std::chrono::steady_clock::now() + sdl_test::generous_wait;
    while (!done(p.draw_stats())) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      p.sleep_until(p.now() + ms(2));
    }
    return true;
  }
  static bool presented_version(SdlPlatform& p, std::uint64_t version) {
    return present_until(p,
                         [version](const SdlPlatform::DrawStats& s) { return s.frames > 0 && s.version == version; });
  }
  // A picture presented after the `frames` already counted.
  static bool presented_again(SdlPlatform& p, std::uint64_t frames) {
    return present_until(p, [frames](const SdlPlatform::DrawStats& s) { return s.frames > frames; });
  }

  static double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
};

// The colour of the window's pixel at (x, y) as last shown.
std::uint32_t shown_pixel(SDL_Window* w, int x, int y) {
  SDL_Surface* s = SDL_GetWindowSurface(w);
  if (s == nullptr || x >= s->w || y >= s->h) return 0xFFFFFFFFu;
  const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
  Uint32 value = 0;
  std::memcpy(&value, row + x * s->format->BytesPerPixel, s->format->BytesPerPixel);
  Uint8 r = 0, g = 0, b = 0;
  SDL_GetRGB(value, s->format, &r, &g, &b);
  return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | b;
}

TEST_F(SdlPlatformTest, ShowsEveryModeAsAFourByThreePicture) {
  SdlPlatform p(title);
  SDL_Window* w = window();
  ASSERT_NE(w, nullptr);

  struct Mode {
    int mode;
    int text_width;
  };
  std::uint64_t version = 1;
  for (const Mode m : {Mode{1, 40}, Mode{2, 80}, Mode{0, 40}, Mode{0, 80}}) {
    SCOPED_TRACE(m.mode * 100 + m.text_width);
    Frame f;
    f.mode = m.mode;
    f.text_width = m.text_width;
    f.palette = {1, 2, 4, 14};
    f.pixels.fill(m.mode == 1 ? 3 : 1);
    for (std::size_t i = 0; i < f.text.size(); i += 2) {
      f.text[i] = 219;       // the full block
      f.text[i + 1] = 0x0E;  // yellow on black
    }
    f.version = ++version;
    p.present(f);
    ASSERT_TRUE(presented_version(p, f.version));

    std::vector<std::uint32_t> expected(static_cast<std::size_t>(f.native_width()) * platform::frame_height);
    platform::render_rgb(f, true, expected);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(w, &width, &height);
    EXPECT_EQ(width * 3, height * 4);
    EXPECT_EQ(shown_pixel(w, width / 2, height / 2), expected[100 * static_cast<std::size_t>(f.native_width()) + 4]);
  }

  // A wide window puts black bars beside the picture.
  const std::uint64_t before_resize = p.draw_stats().frames;
  SDL_SetWindowSize(w, 1000, 600);
  ASSERT_TRUE(presented_again(p, before_resize));
  EXPECT_EQ(shown_pixel(w, 40, 300), 0u);
  EXPECT_EQ(shown_pixel(w, 960, 300), 0u);
  EXPECT_EQ(shown_pixel(w, 500, 300), platform::cga_rgb(14));
}

TEST_F(SdlPlatformTest, EnlargesByWholeDotsBeforeTheSmoothStretch) {
  SdlPlatform p(title);
  SDL_Window* w = window();
  ASSERT_NE(w, nullptr);
  SDL_SetWindowSize(w, 960, 720);  // three screen pixels a dot across, 3.6 down
  Frame f;
  f.mode = 1;
  f.palette = {0, 2, 4, 14};
  for (int y = 0; y < platform::frame_height; ++y) {
    for (int x = 0; x < 320; ++x)
      f.pixels[static_cast<std::size_t>(y * 320 + x)] = static_cast<std::uint8_t>(x % 2 == 0 ? 1 : 3);
  }
  f.version = 7;
  p.present(f);
  ASSERT_TRUE(presented_version(p, 7));
  // Across, every dot is exactly three pixels of its own colour: no blur between the columns.
  const std::uint32_t even = platform::cga_rgb(2);
  const std::uint32_t odd = platform::cga_rgb(14);
  for (int x = 0; x < 960; ++x) {
    ASSERT_EQ(shown_pixel(w, x, 361), (x / 3) % 2 == 0 ? even : odd) << "x " << x;
  }
}

TEST_F(SdlPlatformTest, TheFirstPictureIsShownAsItIsPresentedAndFocusChangesDrawNothing) {
  SdlPlatform p(title);
  SDL_Window* w = window();
  ASSERT_NE(w, nullptr);
  const auto push_window_event = [w](SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(w);
    e.window.event = static_cast<Uint8>(id);
    SDL_PushEvent(&e);
  };
  // The display uncovers the window before the program has a picture: black is drawn again,
  // and neither it nor the black of the opening may hold the first picture back.
  push_window_event(SDL_WINDOWEVENT_EXPOSED);
  EXPECT_FALSE(p.take_key());  // takes the event and draws the black at once
  Frame f;
  f.mode = 1;
  f.palette = {1, 2, 4, 14};
  f.pixels.fill(3);
  f.version = 1;
  p.present(f);
  EXPECT_EQ(p.draw_stats().frames, 1u) << "the first picture waited behind the black";

  // Moves of the pointer and of the focus leave the pixels as they are.
  for (const auto id : {SDL_WINDOWEVENT_ENTER, SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_TAKE_FOCUS,
                        SDL_WINDOWEVENT_LEAVE, SDL_WINDOWEVENT_FOCUS_LOST}) {
    push_window_event(id);
  }
  // Nothing to wait for: the back end itself would draw inside its own sleep once a display
  // frame has passed, and the sleep ends only after several.
  p.sleep_until(p.now() + ms(100));
  EXPECT_EQ(p.draw_stats().frames, 1u) << "a focus change drew the picture again";
  // An uncovering does draw it again.
  push_window_event(SDL_WINDOWEVENT_EXPOSED);
  EXPECT_TRUE(presented_again(p, 1));
  EXPECT_EQ(shown_pixel(w, 200, 200), platform::cga_rgb(14));
}

TEST_F(SdlPlatformTest, SleepsToTheDeadlineWithinADisplayFrameWithoutSpinning) {
  SdlPlatform p(title);
  const auto epoch = p.startup_times().started;
  const auto host_now = [epoch] { return platform::counts_between(epoch, std::chrono::steady_clock::now()); };
  const std::vector<Counts> waits = {ms(1),  ms(2),  ms(3),  ms(5),       ms(8),
                                     ms(13), ms(21), ms(34), Counts{700}, Counts{2048}};
  constexpr int rounds = 3;
  std::vector<Counts> lateness;  // of the host's clock past the deadline, 0 when it returned before
  std::vector<Counts> best(waits.size(), std::numeric_limits<Counts>::max());  // of the rounds, per wait
  const double cpu_before = cpu_seconds();
  const auto wall_before = std::chrono::steady_clock::now();
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < waits.size(); ++i) {
      SCOPED_TRACE(waits[i]);
      const Counts deadline = p.now() + waits[i];
      p.sleep_until(deadline);
      // Read before the host's clock, which only moves on meanwhile: a busy host makes the
      // program's clock seem less ahead, never more.
      const Counts game = p.now();
      const Counts host = host_now();
      EXPECT_GE(game, deadline) << "the program's clock did not reach the deadline";
      EXPECT_LE(deadline - host, one_frame) << "returned more than a display frame early";
      lateness.push_back(std::max<Counts>(0, host - deadline));
      best[i] = std::min(best[i], lateness.back());
    }
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
  const double cpu = cpu_seconds() - cpu_before;
  std::sort(lateness.begin(), lateness.end());
  // The typical wake is a fraction of a ms late. A busy host holds up a wake now and then, by
  // tens of ms when every core is taken; a wait the back end itself overruns does so every time.
  EXPECT_LT(lateness[lateness.size() / 2], platform::counts_from_us(500)) << "median lateness in counts";
  EXPECT_LT(*std::max_element(best.begin(), best.end()), ms(20)) << "lateness of a wait in each round, in counts";
  EXPECT_LT(cpu, wall * 0.4) << "CPU time " << cpu << " s in " << wall << " s of sleeping";

  // Away from its sleeps the clock keeps the host's time: never behind it, and never more than a
  // display frame ahead. Each reading is bracketed by two of the host's, so a thread put aside
  // between them widens the bounds instead of failing the test.
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(7));
    const Counts before = host_now();
    const Counts reading = p.now();
    const Counts after = host_now();
    EXPECT_GE(reading, before);
    EXPECT_LE(reading, after + one_frame);
  }
}

// The window back end as the program sees it, watched from outside: at every call, how far the
// program's clock is ahead of the host's, and when the first key is taken.
class WatchedClock final : public platform::Platform {
 public:
  explicit WatchedClock(SdlPlatform& host) : host_(host), epoch_(host.startup_times().started) {}

  Counts now() override { return noted(host_.now()); }
  platform::TimeOfDay time_of_day() override { return host_.time_of_day(); }
  void present(const Frame& frame) override { host_.present(frame); }
  std::optional<KeyEvent> take_key() override {
    auto key = host_.take_key();
    looks += 1;
    if (key && !taken) {
      frames_at_take = host_.draw_stats().frames;
      taken_after = std::chrono::steady_clock::now() - pressed_at.load();
      taken = true;
    }
    return key;
  }
  void sleep_until(Counts deadline) override {
    host_.sleep_until(deadline);
    noted(host_.now());
  }
  void wait_for_key() override { host_.wait_for_key(); }
  void idle() override {
    host_.idle();
    noted(host_.now());
  }
  void start_tone(const platform::ToneEntry& entry) override { host_.start_tone(entry); }
  void stop_tones(Counts at) override { host_.stop_tones(at); }
  void hold_after_error() override { host_.hold_after_error(); }

  // Set by whoever presses the key, just before the press.
  std::atomic<std::chrono::steady_clock::time_point> pressed_at{};
  std::atomic<std::uint64_t> frames_at_press{0};
  std::atomic<long> looks{0};
  Counts worst_lead = std::numeric_limits<Counts>::min();
  bool taken = false;
  std::uint64_t frames_at_take = 0;
  std::chrono::steady_clock::duration taken_after{};

 private:
  // The host's clock is read after the program's: a thread put aside between the two readings
  // makes the lead seem smaller, never larger.
  Counts noted(Counts game) {
    worst_lead = std::max(worst_lead, game - platform::counts_between(epoch_, std::chrono::steady_clock::now()));
    return game;
  }
  SdlPlatform& host_;
  std::chrono::steady_clock::time_point epoch_;
};

TEST_F(SdlPlatformTest, TheTitleRunsAheadAtMostAFrameAndTakesAKeyWithinOne) {
  SdlPlatform p(title);
  WatchedClock watched(p);
  std::atomic<bool> pressed{false};
  std::thread typist([&] {
    // The key comes once the ball has rolled some way and pictures of it have been shown.
    const auto give_up = std::chrono::steady_clock::now() + sdl_test::generous_wait;
    while ((watched.looks < 500 || p.draw_stats().frames < 20) && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Counted after the press: a typist put aside between the two by a busy host then makes
    // the count smaller, never larger.
    watched.pressed_at = std::chrono::steady_clock::now();
    push_key(SDLK_SPACE, KMOD_NONE, " ");
    watched.frames_at_press = p.draw_stats().frames;
    pressed = true;
  });
  const int status = services::run_program(watched, [](services::Machine& m) {
    golf::Game game(m);
    golf::show_title(game);
  });
  typist.join();
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(pressed);
  ASSERT_TRUE(watched.taken) << "the title ended without the key";
  EXPECT_GE(watched.looks, 500);
  EXPECT_LE(watched.worst_lead, one_frame) << "the program's clock ran more than a display frame ahead, in counts";
  // The back end's own measure of a frame: a busy host delays the program and its pictures alike.
  EXPECT_LE(static_cast<long>(watched.frames_at_take) - static_cast<long>(watched.frames_at_press.load()), 1)
      << "pictures shown before the key was taken; it came "
      << std::chrono::duration<double, std::milli>(watched.taken_after).count() << " ms after the press";
}

TEST_F(SdlPlatformTest, TurnsHostKeysIntoPcKeys) {
  SdlPlatform p(title);
  struct Case {
    const char* name;
    void (*push)();
    std::vector<KeyEvent> expected;
  };
  using K = KeyEvent;
  const std::vector<Case> cases = {
      {"letter", [] { push_key(SDLK_a, KMOD_NONE, "a"); }, {K::character('a')}},
      {"accented letters in the code page",
       [] { push_text("\xC3\xA9\xC3\x9C"); },
       {K::character(0x82), K::character(0x9A)}},
      {"a character the code page lacks", [] { push_text("\xE2\x82\xAC"); }, {}},
      {"Enter", [] { push_key(SDLK_RETURN); }, {K::character(13)}},
      {"keypad Enter", [] { push_key(SDLK_KP_ENTER); }, {K::character(13)}},
      {"Backspace, Tab, Esc",
       [] {
         push_key(SDLK_BACKSPACE);
         push_key(SDLK_TAB);
         push_key(SDLK_ESCAPE);
       },
       {K::character(8), K::character(9), K::character(27)}},
      {"cursor keys",
       [] {
         push_key(SDLK_UP);
         push_key(SDLK_DOWN);
         push_key(SDLK_LEFT);
         push_key(SDLK_RIGHT);
       },
       {K::extended(72), K::extended(80), K::extended(75), K::extended(77)}},
      {"Home End PgUp PgDn Ins Del",
       [] {
         for (SDL_Keycode k : {SDLK_HOME, SDLK_END, SDLK_PAGEUP, SDLK_PAGEDOWN, SDLK_INSERT, SDLK_DELETE}) push_key(k);
       },
       {K::extended(71), K::extended(79), K::extended(73), K::extended(81), K::extended(82), K::extended(83)}},
      {"function keys",
       [] {
         push_key(SDLK_F1);
         push_key(SDLK_F10);
       },
       {K::extended(59), K::extended(68)}},
      {"Ctrl with cursor keys",
       [] {
         for (SDL_Keycode k : {SDLK_LEFT, SDLK_RIGHT, SDLK_END, SDLK_HOME}) push_key(k, KMOD_LCTRL);
       },
       {K::extended(115), K::extended(116), K::extended(117), K::extended(119)}},
      {"Ctrl+A and the text it brings", [] { push_key(SDLK_a, KMOD_LCTRL, "a"); }, {K::character(1)}},
      {"Ctrl+Z", [] { push_key(SDLK_z, KMOD_RCTRL); }, {K::character(26)}},
      {"Ctrl+C", [] { push_key(SDLK_c, KMOD_LCTRL); }, {K::break_key()}},
      {"Ctrl+Break", [] { push_key(SDLK_PAUSE, KMOD_LCTRL); }, {K::break_key()}},
      {"AltGr is typing", [] { push_key(SDLK_q, KMOD_LCTRL | KMOD_RALT, "@"); }, {K::character('@')}},
      {"Alt+Enter belongs to the window", [] { push_key(SDLK_RETURN, KMOD_LALT); }, {}},
      {"keypad without Num Lock",
       [] {
         push_key(SDLK_KP_4);
         push_key(SDLK_KP_9);
       },
       {K::extended(75), K::extended(73)}},
      {"keypad with Num Lock", [] { push_key(SDLK_KP_4, KMOD_NUM, "4"); }, {K::character('4')}},
      {"a letter after a control key",
       [] {
         push_key(SDLK_RETURN);
         push_key(SDLK_b, KMOD_NONE, "b");
       },
       {K::character(13), K::character('b')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.push();
    const auto keys = take_all(p);
    ASSERT_EQ(keys.size(), c.expected.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(static_cast<int>(keys[i].kind), static_cast<int>(c.expected[i].kind)) << i;
      EXPECT_EQ(keys[i].code, c.expected[i].code) << i;
    }
  }
  // Alt+Enter went to the window.
  EXPECT_NE(SDL_GetWindowFlags(window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
}

TEST_F(SdlPlatformTest, WaitForKeyReturnsWhenAKeyArrives) {
  SdlPlatform p(title);
  std::atomic<bool> typed{false};
  std::atomic<std::chrono::steady_clock::rep> typed_at{0};
  std::thread typist([&] {
    std::this_thread::sleep_for(
        std::chrono::milliseconds(60));  // mostly inside the wait; a key before it ends the wait too
    typed_at = std::chrono::steady_clock::now().time_since_epoch().count();
    typed = true;
    push_text("x");
  });
  p.wait_for_key();
  const bool had_key = typed;
  const auto returned = std::chrono::steady_clock::now();
  typist.join();
  EXPECT_TRUE(had_key) << "returned before the key came";
  const std::chrono::steady_clock::time_point key_time{std::chrono::steady_clock::duration(typed_at.load())};
  EXPECT_LT(returned - key_time, sdl_test::prompt_return);
  EXPECT_EQ(p.take_key(), KeyEvent::character('x'));

  // A key waiting already ends the wait at once; an idle poll does not take it.
  push_text("y");
  p.idle();
  const auto before = std::chrono::steady_clock::now();
  p.wait_for_key();
  EXPECT_LT(std::chrono::steady_clock::now() - before, sdl_test::prompt_return);
  EXPECT_EQ(p.take_key(), KeyEvent::character('y'));
}

// busjump's "press any key" polls and does nothing else: its back end waits for the key itself
// instead of ticking. A poll loop that reads the clock between its polls animates, and goes on.
TEST_F(SdlPlatformTest, APollLoopThatChangesNothingWaitsForItsKey) {
  SdlPlatform p(title);
  const Counts start = p.now();
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(p.take_key(), std::nullopt);
    p.idle();
    (void)p.now();
  }
  EXPECT_GE(p.now() - start, ms(40)) << "each idle poll of an animating loop moves the clock on";

  std::atomic<bool> typed{false};
  std::atomic<int> polls{0};
  std::thread typist([&] {
    // Once the loop has polled twice it is in its wait for the key; the key then comes 200 ms
    // later, time in which a loop that ticked would poll about 200 times.
    const auto give_up = std::chrono::steady_clock::now() + sdl_test::generous_wait;
    while (polls.load() < 2 && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    typed = true;
    push_text("k");
  });
  std::optional<KeyEvent> key;
  while (!(key = p.take_key())) {
    ++polls;
    p.idle();
  }
  typist.join();
  EXPECT_TRUE(typed.load());
  EXPECT_EQ(key, KeyEvent::character('k'));
  // The first poll after the clock was read ticks; the next waits for the key (200 ms of 1 ms
  // ticks would be about 200 polls).
  EXPECT_LE(polls.load(), 3);
}

TEST_F(SdlPlatformTest, ClosingTheWindowStopsTheProgramFromAnyWait) {
  const auto window_close = [] {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = SDL_GetWindowID(window());
    SDL_PushEvent(&e);
  };
  const auto expect_stop = [](auto&& call) {
    try {
      call();
      ADD_FAILURE() << "no stop";
    } catch (const platform::Stop& stop) {
      EXPECT_EQ(stop.status, 0);
      EXPECT_EQ(stop.reason, "window closed");
    }
  };
  {
    SdlPlatform p(title);
    push_quit();
    const auto start = std::chrono::steady_clock::now();
    expect_stop([&] { p.sleep_until(p.now() + ms(20000)); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, sdl_test::prompt_return);
    // It stays closed for every later call.
    expect_stop([&] { p.take_key(); });
    expect_stop([&] { p.present(Frame{}); });
    expect_stop([&] { p.idle(); });
  }
  {
    SdlPlatform p(title);
    std::thread closer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      window_close();
    });
    expect_stop([&] { p.wait_for_key(); });
    closer.join();
  }
  {
    SdlPlatform p(title);
    window_close();
    expect_stop([&] { p.take_key(); });
  }
}

TEST_F(SdlPlatformTest, HoldsThePictureAfterAnErrorUntilAKeyOrTheClose) {
  {
    SdlPlatform p(title);
    push_text("k");  // typed before the error: does not end the hold
    std::atomic<bool> typed{false};
    std::atomic<bool> held{true};
    // The hold forgets keys typed before it began, so the typist presses until the hold ends,
    // however late the hold begins on a busy machine.
    std::thread typist([&] {
      // The first press comes well after a hold ended wrongly by the earlier key would have.
      std::this_thread::sleep_for(std::chrono::milliseconds(80));
      const auto give_up = std::chrono::steady_clock::now() + sdl_test::generous_wait;
      while (held && std::chrono::steady_clock::now() < give_up) {
        typed = true;
        push_key(SDLK_SPACE, KMOD_NONE, " ");
        for (int i = 0; i < 50 && held; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    p.hold_after_error();
    const bool had_key = typed;
    held = false;
    typist.join();
    EXPECT_TRUE(had_key) << "the key typed before the error ended the hold";
  }
  {
    SdlPlatform p(title);
    push_quit();
    EXPECT_NO_THROW(p.hold_after_error());
  }
}

TEST_F(SdlPlatformTest, TheAudioDevicePlaysTheTimelineSampleAccurately) {
  // SDL's disk driver records what the device was given.
  test_support::ScratchDir dir;
  const auto file = dir.path() / "speaker.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  SdlPlatform::SoundStats sound;
  Counts opened = 0;
  Counts t0 = 0;
  {
    SdlPlatform p(title);
    opened = platform::counts_between(p.startup_times().started, p.startup_times().audio);
    t0 = p.now();
    p.start_tone({t0 + ms(100), ms(100), 1000});
    p.start_tone({t0 + ms(200), ms(100), 32767});
    p.start_tone({t0 + ms(300), ms(200), 500});
    p.stop_tones(t0 + ms(350));
    p.sleep_until(t0 + ms(600));
    ASSERT_TRUE(sdl_test::recorded_through(p, file, t0 + ms(600)));
    // Once the device has stopped in the silence, the back end has counted all it gave.
    ASSERT_TRUE(present_until(p, [&p](const SdlPlatform::DrawStats&) { return p.sound_stats().stopped; }));
    sound = p.sound_stats();
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::string bytes = test_support::read_file(file);
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  ASSERT_GT(samples.size(), 48u * 450);

  const auto stretches = sdl_test::loud_stretches(samples);
  ASSERT_EQ(stretches.size(), 2u);
  const auto ms_of = [](std::size_t n) { return static_cast<double>(n) / 48.0; };
  // The sound runs a fixed latency behind the clock. The file holds what the back end counted,
  // the buffer that closing wakes the callback for, and first any whole buffers of silence
  // SDL's audio thread wrote of its own before the device was started.
  ASSERT_GE(samples.size(), sound.samples + sound.buffer);
  const std::size_t unseen = samples.size() - sound.samples - sound.buffer;
  EXPECT_EQ(unseen % sound.buffer, 0u);
  // The first counted sample sounds the clock's time a latency before the first buffer was
  // asked for, after the device opened; the tone comes at its time counted from there.
  const double first_ms = static_cast<double>(sound.run_first_sample) / 48.0;
  const double opened_ms = static_cast<double>(platform::ns_from_counts(opened)) / 1e6;
  const double latency_ms = static_cast<double>(platform::ns_from_counts(sound.latency)) / 1e6;
  const double t0_ms = static_cast<double>(platform::ns_from_counts(t0)) / 1e6;
  EXPECT_GE(first_ms + latency_ms, opened_ms - 0.1);
  EXPECT_NEAR(ms_of(stretches[0].first - unseen), t0_ms + 100.0 - first_ms, 1.5);
  // And sample for sample what the synthesiser makes of the timeline offline: the entries
  // reached the callback whole and in order, the stop included.
  const std::vector<ToneEntry> timeline = {
      {t0 + ms(100), ms(100), 1000}, {t0 + ms(200), ms(100), 32767}, {t0 + ms(300), ms(50), 500}};
  std::vector<float> offline(48u * 600);
  platform::SpeakerSynth synth(48000);
  synth.render(timeline, sound.run_first_sample, offline);
  float worst = 0;
  for (std::size_t i = 0; i < offline.size(); ++i) worst = std::max(worst, std::fabs(samples[unseen + i] - offline[i]));
  EXPECT_LT(worst, 1e-6f);
  // Lengths and the silent gap as the timeline has them (the fade and the speaker's filter
  // smear each end by about a ms).
  EXPECT_NEAR(ms_of(stretches[0].second - stretches[0].first), 100.0, 2.5);
  EXPECT_NEAR(ms_of(stretches[1].first - stretches[0].first), 200.0, 1.0);
  EXPECT_NEAR(ms_of(stretches[1].second - stretches[1].first), 50.0, 2.5);
  // The first tone is 1000 Hz: count its rising zero crossings over 80 ms.
  int crossings = 0;
  for (std::size_t i = stretches[0].first + 480; i < stretches[0].first + 480 + 48 * 80; ++i) {
    if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) ++crossings;
  }
  EXPECT_NEAR(crossings, 80, 1);
}

TEST_F(SdlPlatformTest, WithoutAnAudioDeviceOnlyTheSoundIsOff) {
  const auto play_a_while = [](SdlPlatform& p) {
    const Counts start = p.now();
    const Counts length = 16 * platform::counts_per_subtick;
    for (int i = 0; i < 6; ++i) {
      p.start_tone({start + i * 2 * length, length, 440 + 100 * i});
      p.start_tone({start + (i * 2 + 1) * length, length, 32767});
    }
    p.stop_tones(start + 6 * length);
    // The sleep ends at its time, as with a device; the bound only catches a wait for a device
    // that is not there (a loaded machine may wake the test tens of milliseconds late).
    p.sleep_until(start + 12 * length);
    EXPECT_GE(p.now(), start + 12 * length);
    EXPECT_LT(p.now() - (start + 12 * length), ms(500));
  };

  testing::internal::CaptureStderr();
  {
    SdlPlatform p(title);
    play_a_while(p);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // A driver SDL does not have, and ALSA with no configuration to find a device in: ALSA
  // then writes its own error lines, as it does on a machine without a sound card. Only the
  // back end's one line reaches the player, and no thread of SDL's (ALSA's is SDLHotplugALSA)
  // goes on looking for a device, which would have ALSA say it all again every few seconds.
  struct NoDevice {
    const char* driver;
    const char* alsa_config;
  };
  for (const NoDevice& no_device : {NoDevice{"no-such-sound-driver", nullptr}, NoDevice{"alsa", "/nonexistent"}}) {
    SCOPED_TRACE(no_device.driver);
    setenv("SDL_AUDIODRIVER", no_device.driver, 1);
    if (no_device.alsa_config != nullptr) setenv("ALSA_CONFIG_PATH", no_device.alsa_config, 1);
    testing::internal::CaptureStderr();
    {
      SdlPlatform p(title);
      play_a_while(p);
      EXPECT_FALSE(has_thread_named("SDLHotplug"));
    }
    const std::string said = testing::internal::GetCapturedStderr();
    unsetenv("ALSA_CONFIG_PATH");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.rfind("Sound is off: ", 0), 0u) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
  }
}

}  // namespace
