// The window on a real X display (Xvfb, started here), with and without a window manager: after
// Alt+Enter and after every change of size the picture fills the window as the display has it,
// the display shows what was drawn without the back end waiting for it, and the wait for events
// on the display's connection ends for every event.
#include <gtest/gtest.h>

// After the test framework: Xlib's macros (None, Bool, ...) would clash with its names.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/render.h"
#include "platform/window/sdl_platform.h"
#include "platform/window/sdl_video.h"
#include "platform/window/x11_events.h"
#include "support/sdl_child.h"
#include "support/sdl_recording.h"

// SDL's X driver starts D-Bus, whose library keeps one buffer to the end of the process on
// purpose; the leak checker of the sanitised build is told to leave that one alone.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

// Whether thread `tid` of this process sleeps (its state in /proc is S).
bool sleeping(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto end = line.rfind(')');
  return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
}

using platform::Frame;
using platform::SdlPlatform;

constexpr const char* title = "Window on X test";
constexpr int screen_w = 1280;
constexpr int screen_h = 1024;

// A window manager holds the root window's redirection. Read from the root's event masks, not
// by asking for the redirection: a window manager starting while the test held it would be
// refused and give up ("another wm is running").
bool window_manager_running(Display* d) {
  XWindowAttributes root{};
  if (XGetWindowAttributes(d, DefaultRootWindow(d), &root) == 0) return false;
  return (root.all_event_masks & SubstructureRedirectMask) != 0;
}

class SdlOnX : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const auto env = sdl_test::environment({}, {});
    // Xvfb picks a free display number itself and writes it to descriptor 3 once it takes clients.
    server_ = std::make_unique<sdl_test::Child>(
        std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0",
                                 std::to_string(screen_w) + "x" + std::to_string(screen_h) + "x24", "-nolisten", "tcp"},
        env, 3);
    if (!server_->started()) GTEST_SKIP() << "Xvfb is not installed";
    server_->read_until("\n", std::chrono::steady_clock::now() + sdl_test::generous_wait);
    ASSERT_NE(server_->output().find('\n'), std::string::npos) << "Xvfb did not start";
    name_ = ":" + server_->output().substr(0, server_->output().find('\n'));
    display_ = XOpenDisplay(name_.c_str());
    ASSERT_NE(display_, nullptr);
    ASSERT_FALSE(window_manager_running(display_)) << "a window manager on a display just started";
    if (const std::string wm = GetParam(); !wm.empty()) {
      // evilwm needs a font for its window titles: the server's built-in one does.
      wm_ = std::make_unique<sdl_test::Child>(std::vector<std::string>{wm, "-fn", "fixed"},
                                              sdl_test::environment({"DISPLAY"}, {"DISPLAY=" + name_}), STDERR_FILENO);
      if (!wm_->started()) GTEST_SKIP() << wm << " is not installed";
      const auto give_up = std::chrono::steady_clock::now() + sdl_test::generous_wait;
      while (!window_manager_running(display_)) {
        ASSERT_LT(std::chrono::steady_clock::now(), give_up) << wm << " did not start: " << wm_->output();
        wm_->read_until("", std::chrono::steady_clock::now() + std::chrono::milliseconds(10));
      }
    }
    setenv("DISPLAY", name_.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }
  void TearDown() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    unsetenv("DISPLAY");
    if (display_ != nullptr) XCloseDisplay(display_);
  }

  // The window the back end opened.
  static SDL_Window* sdl_window() {
    for (Uint32 id = 1; id < 64; ++id) {
      SDL_Window* w = SDL_GetWindowFromID(id);
      if (w != nullptr && std::strcmp(SDL_GetWindowTitle(w), title) == 0) return w;
    }
    return nullptr;
  }
  // It on the X display, with the back end's own connection to the display.
  static SDL_SysWMinfo wm_info() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Window* w = sdl_window();
    if (w == nullptr || SDL_GetWindowWMInfo(w, &info) != SDL_TRUE) info.info.x11 = {};
    return info;
  }
  static Window x_window() { return wm_info().info.x11.window; }

  SDL_Point x_size(Window w) const {
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(display_, w, &root, &x, &y, &width, &height, &border, &depth);
    return {static_cast<int>(width), static_cast<int>(height)};
  }

  std::uint32_t x_pixel(Window w, int x, int y) const {
    XImage* image = XGetImage(display_, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return 0xFFFFFFFFu;
    const auto pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
    XDestroyImage(image);
    return pixel;
  }

  // Whether the window is `size` on the display and shows the whole picture of `left` and
  // `right` halves laid out for that size, with black bars around it. Empty if so, else what
  // is wrong.
  std::string mismatch(Window w, SDL_Point size, std::uint32_t left, std::uint32_t right) const {
    const SDL_Point real = x_size(w);
    if (real.x != size.x || real.y != size.y) {
      return "the window is " + std::to_string(real.x) + "x" + std::to_string(real.y);
    }
    const SDL_Rect p = platform::picture_layout(real.x, real.y, 320).picture;
    const int mid_x = p.x + p.w / 2;
    const int mid_y = p.y + p.h / 2;
    struct Probe {
      const char* where;
      int x, y;
      std::uint32_t colour;
    };
    std::vector<Probe> probes = {{"left edge", p.x + 2, mid_y, left},
                                 {"right edge", p.x + p.w - 3, mid_y, right},
                                 {"top", mid_x - 4, p.y + 1, left},
                                 {"bottom", mid_x + 4, p.y + p.h - 2, right}};
    if (p.x >= 2) {
      probes.push_back({"left bar", p.x - 2, mid_y, 0});
      probes.push_back({"right bar", p.x + p.w + 1, mid_y, 0});
    }
    if (p.y >= 2) {
      probes.push_back({"bar above", mid_x, p.y - 2, 0});
      probes.push_back({"bar below", mid_x, p.y + p.h + 1, 0});
    }
    for (const Probe& probe : probes) {
      if (x_pixel(w, probe.x, probe.y) != probe.colour)
        return std::string("wrong colour at the picture's ") + probe.where;
    }
    return "";
  }

  std::unique_ptr<sdl_test::Child> server_;
  std::unique_ptr<sdl_test::Child> wm_;
  std::string name_;
  Display* display_ = nullptr;
};

void push_alt_enter() {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = SDLK_RETURN;
  e.key.keysym.scancode = SDL_SCANCODE_RETURN;
  e.key.keysym.mod = KMOD_LALT;
  SDL_PushEvent(&e);
  e.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  SDL_PushEvent(&e);
}

TEST_P(SdlOnX, ThePictureFollowsTheWindowThroughFullScreenAndResizes) {
  const bool managed = std::strlen(GetParam()) > 0;
  SdlPlatform p(title);
  const Window w = x_window();
  ASSERT_NE(w, 0u);

  // A picture whose halves differ: cut off or misplaced, it shows the wrong colour somewhere.
  Frame f;
  f.mode = 1;
  f.palette = {0, 2, 4, 14};
  for (int y = 0; y < platform::frame_height; ++y) {
    for (int x = 0; x < 320; ++x)
      f.pixels[static_cast<std::size_t>(y * 320 + x)] = static_cast<std::uint8_t>(x < 160 ? 1 : 3);
  }
  f.version = 1;
  std::vector<std::uint32_t> rgb(320u * platform::frame_height);
  platform::render_rgb(f, true, rgb);
  const std::uint32_t left = rgb[100 * 320 + 10];
  const std::uint32_t right = rgb[100 * 320 + 310];
  p.present(f);

  struct Step {
    const char* name;
    void (*act)(Display*, Window);
    SDL_Point size;          // as the display has the window after it, without a window manager
    SDL_Point managed_size;  // and with one
  };
  const SDL_Point small{640, 300};
  const SDL_Point full{screen_w, screen_h};
  const std::vector<Step> steps = {
      {"a small window", [](Display* d, Window x) { XResizeWindow(d, x, 640, 300); }, small, small},
      // With no window manager the display never carries the full screen out.
      {"Alt+Enter", [](Display*, Window) { push_alt_enter(); }, small, full},
      {"Alt+Enter back", [](Display*, Window) { push_alt_enter(); }, small, small},
      {"resized by hand", [](Display* d, Window x) { XResizeWindow(d, x, 800, 500); }, {800, 500}, {800, 500}},
      {"Alt+Enter again", [](Display*, Window) { push_alt_enter(); }, {800, 500}, full},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const std::uint64_t frames = p.draw_stats().frames;
    step.act(display_, w);
    XFlush(display_);
    const SDL_Point size = managed ? step.managed_size : step.size;
    // The step is judged on the pictures drawn after it, once the display has settled.
    const auto give_up = std::chrono::steady_clock::now() + sdl_test::generous_wait;
    std::string wrong = "no picture drawn";
    while (std::chrono::steady_clock::now() < give_up) {
      p.sleep_until(p.now() + platform::counts_from_ms(5));
      if (p.draw_stats().frames == frames) continue;
      wrong = mismatch(w, size, left, right);
      if (wrong.empty()) break;
    }
    EXPECT_EQ(wrong, "");
  }
}

// The display alone: a window manager may send the window events at any time, whose sequence
// numbers would make the back end's connection look as if it had waited for the server.
class SdlOnBareX : public SdlOnX {};

// The picture goes to the display without the back end waiting for the server's answer, and
// the display shows exactly the pixels the back end drew.
TEST_P(SdlOnBareX, ThePictureReachesTheDisplayAsDrawnWithoutAWaitForTheServer) {
  SdlPlatform p(title);
  SDL_Window* window = sdl_window();
  ASSERT_NE(window, nullptr);
  const SDL_SysWMinfo info = wm_info();
  Display* own = info.info.x11.display;
  ASSERT_NE(own, nullptr);
  // Four colours in stripes that the stretch to the window blends at their edges.
  Frame f;
  f.mode = 1;
  f.palette = {1, 2, 4, 14};
  for (int y = 0; y < platform::frame_height; ++y) {
    for (int x = 0; x < 320; ++x)
      f.pixels[static_cast<std::size_t>(y * 320 + x)] = static_cast<std::uint8_t>((x / 3 + y / 2) % 4);
  }
  const auto shown_after = [&](std::uint64_t frames) {
    const auto give_up = std::chrono::steady_clock::now() + sdl_test::generous_wait;
    // The back end presents from within its own sleep, when the display frame is due: the
    // sleeping here is what makes the event happen, a step of the wait for it.
    while (p.draw_stats().frames == frames && std::chrono::steady_clock::now() < give_up)
      p.sleep_until(p.now() + platform::counts_from_ms(1));
    return p.draw_stats().frames > frames;
  };
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round == 1 ? "the whole picture" : "a changed part");
    if (round == 2) {
      for (int x = 100; x < 140; ++x) f.pixels[static_cast<std::size_t>(90 * 320 + x)] = 3;
    }
    f.version = static_cast<std::uint64_t>(round);
    const std::uint64_t frames = p.draw_stats().frames;
    p.present(f);
    ASSERT_TRUE(shown_after(frames));
    // A wait for the server (XSync) would have read its answer to the last request sent.
    EXPECT_LT(LastKnownRequestProcessed(own), NextRequest(own) - 1);

    const SDL_Surface* drawn = SDL_GetWindowSurface(window);
    ASSERT_NE(drawn, nullptr);
    ASSERT_EQ(drawn->format->BytesPerPixel, 4);
    // The picture goes out as the back end next waits, and the server takes it when it comes
    // to it: the window is read until it shows, the back end waiting between, or for long.
    std::size_t differ = 0;
    const auto give_up = std::chrono::steady_clock::now() + sdl_test::generous_wait;
    do {
      XImage* image = XGetImage(display_, x_window(), 0, 0, static_cast<unsigned>(drawn->w),
                                static_cast<unsigned>(drawn->h), AllPlanes, ZPixmap);
      ASSERT_NE(image, nullptr);
      differ = 0;
      for (int y = 0; y < drawn->h; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(drawn->pixels) + y * drawn->pitch);
        for (int x = 0; x < drawn->w; ++x) {
          if ((static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu) != (row[x] & 0xFFFFFFu)) ++differ;
        }
      }
      XDestroyImage(image);
      // The server has taken every request of the back end's connection once it answers this.
      if (differ != 0) XSync(own, False);
    } while (differ != 0 && std::chrono::steady_clock::now() < give_up);
    EXPECT_EQ(differ, 0u) << "pixels the display shows otherwise than they were drawn";
  }
}

// The window's wait on the X connection ends for whatever could bring the program an event:
// the display sending one, one Xlib has already read off the connection, one pushed from
// another thread. With nothing, it sleeps its time out.
TEST_P(SdlOnBareX, TheWaitOnTheConnectionEndsForEveryEventAndOnlyThen) {
  SdlPlatform p(title);
  const std::unique_ptr<platform::X11EventWait> wait = platform::X11EventWait::open(sdl_window());
  ASSERT_NE(wait, nullptr);
  Display* own = wm_info().info.x11.display;
  const Window w = x_window();
  const auto settle = [] {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  };
  // A key the display sends the window, once the server has passed it on.
  const auto send_key = [&] {
    XEvent e{};
    e.xkey.type = KeyPress;
    e.xkey.display = display_;
    e.xkey.window = w;
    e.xkey.root = DefaultRootWindow(display_);
    e.xkey.keycode = XKeysymToKeycode(display_, XK_space);
    e.xkey.same_screen = True;
    XSendEvent(display_, w, True, KeyPressMask, &e);
    XSync(display_, False);
  };
  constexpr int long_ms = static_cast<int>(std::chrono::milliseconds(sdl_test::generous_wait).count());
  settle();

  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(wait->wait(50)) << "nothing came";
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(50));

  settle();
  send_key();
  started = std::chrono::steady_clock::now();
  EXPECT_TRUE(wait->wait(long_ms)) << "a key on the connection";
  EXPECT_LT(std::chrono::steady_clock::now() - started, sdl_test::prompt_return);

  // Xlib reads the key off the socket while it waits for the reply to a request of its own.
  settle();
  send_key();
  XSync(own, False);
  ASSERT_GT(XEventsQueued(own, QueuedAlready), 0);
  started = std::chrono::steady_clock::now();
  EXPECT_TRUE(wait->wait(long_ms)) << "a key Xlib has read already";
  EXPECT_LT(std::chrono::steady_clock::now() - started, sdl_test::prompt_return);

  // A pushed event is queued by the time the wait ends for it, however soon the wait wakes:
  // else the program would find nothing, wait again and sleep past it. A pusher held up on its
  // way to the queue (here by an event watch that dawdles on the pushing thread) shows it.
  static thread_local bool dawdle = false;
  const auto slow = [](void*, SDL_Event*) {
    if (dawdle) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return 0;
  };
  SDL_AddEventWatch(slow, nullptr);
  const pid_t waiter = gettid();
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE("push " + std::to_string(i));
    settle();
    std::thread typist([i, waiter] {
      dawdle = true;
      // Pushed once the window's thread sleeps in its wait, and a moment later each round.
      const auto give_up = std::chrono::steady_clock::now() + sdl_test::generous_wait;
      while (!sleeping(waiter) && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
      for (int k = 0; k < i; ++k) std::this_thread::yield();
      SDL_Event e{};
      e.type = SDL_TEXTINPUT;
      e.text.text[0] = 'x';
      SDL_PushEvent(&e);
    });
    started = std::chrono::steady_clock::now();
    EXPECT_TRUE(wait->wait(long_ms)) << "an event pushed from another thread";
    EXPECT_LT(std::chrono::steady_clock::now() - started, sdl_test::prompt_return);
    EXPECT_EQ(SDL_HasEvent(SDL_TEXTINPUT), SDL_TRUE) << "woken before the event was queued";
    typist.join();
  }
  SDL_DelEventWatch(slow, nullptr);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SdlOnX, ::testing::Values("", "evilwm"), [](const auto& test) {
  return std::strlen(test.param) == 0 ? std::string("NoWindowManager") : std::string(test.param);
});

INSTANTIATE_TEST_SUITE_P(WindowManagers, SdlOnBareX, ::testing::Values(""),
                         [](const auto&) { return std::string("NoWindowManager"); });

}  // namespace
