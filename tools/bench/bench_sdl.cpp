// Measures the window back end where a player would feel it:
//   bench_sdl first-frame [RUNS]  time from the start of a minigolf process to its first picture
//   bench_sdl latency [PRESSES]   from a typed key to the presented picture that echoes it
//   bench_sdl draw [FRAMES]       the cost of turning a frame into the window's picture
//   bench_sdl title [SECONDS]     the title page's rolling ball: its steps a second, and how far
//                                 the program's clock runs ahead of the host's
// Each prints what it measured, then one "RESULT name value" line per figure for scripts.
#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "golf/flow.h"
#include "golf/state.h"
#include "golf/title.h"
#include "platform/render.h"
#include "platform/window/sdl_platform.h"
#include "platform/window/sdl_video.h"
#include "services/keyboard.h"
#include "services/line_input.h"
#include "services/session.h"

namespace {

using platform::HostClock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr std::string_view child_flag = "--first-frame-child";

double ms_between(HostClock::time_point from, HostClock::time_point to) { return Ms(to - from).count(); }

void result(const char* name, double value) { std::printf("RESULT %s %.3f\n", name, value); }

double median_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// minigolf as its own main starts it, on a back end that stops the program as soon as the
// window has shown its first picture. Every wait is cut into short slices so that the stop
// comes right after that picture, wherever the program waits.
class UntilFirstPicture final : public platform::Platform {
 public:
  explicit UntilFirstPicture(platform::SdlPlatform& host) : host_(host) {}

  platform::Counts now() override { return host_.now(); }
  platform::TimeOfDay time_of_day() override { return host_.time_of_day(); }
  void present(const platform::Frame& frame) override {
    host_.present(frame);
    stop_once_shown();
  }
  std::optional<platform::KeyEvent> take_key() override {
    auto key = host_.take_key();
    stop_once_shown();
    return key;
  }
  void sleep_until(platform::Counts deadline) override {
    while (host_.now() < deadline) {
      stop_once_shown();
      host_.sleep_until(std::min(deadline, host_.now() + slice));
    }
    stop_once_shown();
  }
  void wait_for_key() override {
    for (;;) {
      stop_once_shown();
      host_.sleep_until(host_.now() + slice);
    }
  }
  void idle() override {
    host_.idle();
    stop_once_shown();
  }
  void start_tone(const platform::ToneEntry& entry) override { host_.start_tone(entry); }
  void stop_tones(platform::Counts at) override { host_.stop_tones(at); }
  void hold_after_error() override { host_.hold_after_error(); }
  platform::SharedAnswer ask_file(platform::SharedQuery q, const std::string& name,
                                  const std::function<platform::SharedAnswer()>& ask) override {
    return host_.ask_file(q, name, ask);
  }
  bool hold_for_update(const std::string& name, const std::function<platform::HoldTry()>& try_take,
                       platform::Counts after, const std::function<void()>& notice) override {
    return host_.hold_for_update(name, try_take, after, notice);
  }
  void update_ended(const std::string& name) override { host_.update_ended(name); }
  void replacing(const std::string& name, std::uint64_t size, std::uint32_t crc) override {
    host_.replacing(name, size, crc);
  }

 private:
  static constexpr platform::Counts slice = platform::counts_from_ms(1);
  void stop_once_shown() {
    if (host_.draw_stats().frames > 0) throw platform::Stop{0, "first picture shown"};
  }
  platform::SdlPlatform& host_;
};

// The child: `started_ns` is the steady clock when the parent was about to fork it.
// The steps from the fork to the first picture, in the order they happen: the child prints the
// time at the end of each, in ms after the fork.
constexpr std::array<const char*, 7> first_frame_steps{
    "process start and dynamic linking (fork to main)",
    "main to the back end's start",
    "SDL_Init of the video (display connection, keyboard, input method)",
    "the window and its way of drawing",
    "the audio device",
    "the black window shown",
    "the program's own start to its first picture shown",
};

int first_frame_child(const char* started_ns, HostClock::time_point entered) {
  const HostClock::time_point started{std::chrono::nanoseconds(std::strtoll(started_ns, nullptr, 10))};
  platform::SdlPlatform host("Minigolf");
  UntilFirstPicture until(host);
  golf::minigolf_main(until);
  const auto stats = host.draw_stats();
  if (stats.frames == 0) {
    std::fprintf(stderr, "bench_sdl: minigolf ended before its first picture\n");
    return 1;
  }
  const auto times = host.startup_times();
  for (const HostClock::time_point t :
       {entered, times.started, times.display, times.window, times.audio, times.black_shown, stats.first_present}) {
    std::printf("%.3f ", ms_between(started, t));
  }
  std::printf("\n");
  return 0;
}

// Runs the child `runs` times from fork to its first picture: the time includes loading the
// program and its libraries, opening the window and minigolf's first screen.
int first_frame(int runs) {
  std::vector<double> times;
  std::array<std::vector<double>, first_frame_steps.size()> steps;
  for (int i = 0; i < runs; ++i) {
    int out[2];
    if (pipe(out) != 0) return 2;
    const auto started = HostClock::now();
    const std::string started_ns =
        std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(started.time_since_epoch()).count());
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      execl("/proc/self/exe", "bench_sdl", child_flag.data(), started_ns.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[64];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(got));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) {
      std::fprintf(stderr, "bench_sdl: the first-frame run failed\n");
      return 1;
    }
    const char* at = text.c_str();
    double previous = 0;
    for (auto& step : steps) {
      char* end = nullptr;
      const double t = std::strtod(at, &end);
      at = end;
      step.push_back(t - previous);
      previous = t;
    }
    times.push_back(previous);
    std::printf("run %d: first picture %.1f ms after the start\n", i + 1, times.back());
  }
  std::printf("median of each step:\n");
  for (std::size_t i = 0; i < steps.size(); ++i) {
    std::printf("  %7.2f ms  %s\n", median_of(steps[i]), first_frame_steps[i]);
    result(("first_frame_step" + std::to_string(i + 1) + "_ms").c_str(), median_of(steps[i]));
  }
  result("first_frame_median_ms", median_of(times));
  result("first_frame_worst_ms", *std::max_element(times.begin(), times.end()));
  return 0;
}

void push_text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
  SDL_PushEvent(&e);
}

void push_quit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
}

// A line being typed at a prompt: a second thread types one letter at a time, at irregular
// moments so that the keys meet every phase of the picture's refresh and of the cursor's blink,
// and waits for the picture with the letter's echo to be presented.
int latency(int presses) {
  platform::SdlPlatform host("Key latency");
  std::vector<double> times;
  std::atomic<bool> lost{false};
  std::thread typist([&] {
    std::mt19937 random(1);
    std::uniform_int_distribution<int> pause_us(40000, 120000);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (int i = 0; i < presses && !lost; ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
      const auto before = host.draw_stats();
      const auto typed = HostClock::now();
      push_text("a");
      for (;;) {
        const auto now = host.draw_stats();
        if (now.version != before.version && now.last_present > typed) {
          times.push_back(ms_between(typed, now.last_present));
          break;
        }
        if (HostClock::now() - typed > std::chrono::seconds(1)) {
          lost = true;
          break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    }
    push_quit();
  });
  services::run_program(host, [](services::Machine& m) {
    for (;;) services::input_line(m, "? ");
  });
  typist.join();
  if (lost || times.empty()) {
    std::fprintf(stderr, "bench_sdl: a typed key was never echoed on the screen\n");
    return 1;
  }
  std::printf("%zu keys typed at a prompt: echo presented after %.2f ms (median), %.2f ms (worst)\n", times.size(),
              median_of(times), *std::max_element(times.begin(), times.end()));
  result("latency_median_ms", median_of(times));
  result("latency_worst_ms", *std::max_element(times.begin(), times.end()));
  return 0;
}

// The window back end under the title page, watched: each new picture handed over is one step
// of the ball (drawn, shown while the program waits, erased). After a second of warming up the
// steps are counted for `seconds` of the host's clock, and then the program is stopped.
class TitleWatch final : public platform::Platform {
 public:
  TitleWatch(platform::SdlPlatform& host, int seconds)
      : host_(host), epoch_(host.startup_times().started), seconds_(seconds) {}

  platform::Counts now() override { return noted(host_.now()); }
  platform::TimeOfDay time_of_day() override { return host_.time_of_day(); }
  void present(const platform::Frame& frame) override {
    host_.present(frame);
    if (frame.version == version_) return;
    version_ = frame.version;
    const auto t = HostClock::now();
    if (!counting_ && t - HostClock::time_point(epoch_) > std::chrono::seconds(1)) {
      counting_ = true;
      from_ = t;
      from_game_ = host_.now();
      from_frames_ = host_.draw_stats().frames;
    }
    if (counting_) ++steps_;
    if (counting_ && t - from_ >= std::chrono::seconds(seconds_)) {
      to_ = t;
      to_game_ = host_.now();
      to_frames_ = host_.draw_stats().frames;
      throw platform::Stop{0, "measured"};
    }
  }
  std::optional<platform::KeyEvent> take_key() override { return host_.take_key(); }
  void sleep_until(platform::Counts deadline) override {
    host_.sleep_until(deadline);
    noted(host_.now());
  }
  void wait_for_key() override { host_.wait_for_key(); }
  void idle() override {
    host_.idle();
    noted(host_.now());
  }
  void start_tone(const platform::ToneEntry& entry) override { host_.start_tone(entry); }
  void stop_tones(platform::Counts at) override { host_.stop_tones(at); }
  void hold_after_error() override { host_.hold_after_error(); }

  bool measured() const { return to_ > from_; }
  double ms_per_step() const { return ms_between(from_, to_) / static_cast<double>(steps_); }
  double game_ms_per_step() const {
    return static_cast<double>(platform::ns_from_counts(to_game_ - from_game_)) / 1e6 / static_cast<double>(steps_);
  }
  double pictures_per_second() const {
    return static_cast<double>(to_frames_ - from_frames_) / (ms_between(from_, to_) / 1000.0);
  }
  double worst_lead_ms() const { return static_cast<double>(platform::ns_from_counts(worst_lead_)) / 1e6; }

 private:
  // The host's clock is read after the program's, so a thread put aside between the two makes
  // the lead seem smaller, never larger.
  platform::Counts noted(platform::Counts game) {
    worst_lead_ = std::max(worst_lead_, game - platform::counts_between(epoch_, HostClock::now()));
    return game;
  }
  platform::SdlPlatform& host_;
  HostClock::time_point epoch_;
  int seconds_;
  std::uint64_t version_ = 0;
  bool counting_ = false;
  long steps_ = 0;
  HostClock::time_point from_{}, to_{};
  platform::Counts from_game_ = 0, to_game_ = 0;
  std::uint64_t from_frames_ = 0, to_frames_ = 0;
  platform::Counts worst_lead_ = 0;
};

int title(int seconds) {
  platform::SdlPlatform host("Minigolf");
  TitleWatch watch(host, seconds);
  services::run_program(watch, [](services::Machine& m) {
    golf::Game game(m);
    golf::show_title(game);
  });
  if (!watch.measured()) {
    std::fprintf(stderr, "bench_sdl: the title page ended before it was measured\n");
    return 1;
  }
  std::printf(
      "title ball over %d s: a step every %.3f ms (%.3f ms of the program's clock), %.1f pictures a second, "
      "the program's clock at most %.3f ms ahead of the host's\n",
      seconds, watch.ms_per_step(), watch.game_ms_per_step(), watch.pictures_per_second(), watch.worst_lead_ms());
  result("title_ms_per_step", watch.ms_per_step());
  result("title_game_ms_per_step", watch.game_ms_per_step());
  result("title_pictures_per_second", watch.pictures_per_second());
  result("title_worst_lead_ms", watch.worst_lead_ms());
  return 0;
}

// A graphics frame of `mode` with something in every row.
platform::Frame graphics_frame(int mode) {
  platform::Frame f;
  f.mode = mode;
  const int w = f.pixel_width();
  const int colours = mode == 1 ? 4 : 2;
  for (int y = 0; y < platform::frame_height; ++y) {
    for (int x = 0; x < w; ++x) {
      f.pixels[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>((x / 8 + y) % colours);
    }
  }
  return f;
}

// Frames that differ from the one before in every dot (`whole`), or in one dot only.
double mean_draw_ms(platform::SdlVideo& video, const platform::Frame& first, int frames, bool whole) {
  constexpr int warm_up = 20;
  platform::Frame f = first;
  const auto size = static_cast<std::size_t>(f.pixel_width() * platform::frame_height);
  const auto all_dots = static_cast<std::uint8_t>(f.mode == 1 ? 3 : 1);
  HostClock::duration total{};
  for (int i = 0; i < warm_up + frames; ++i) {
    // Each change marks the rows it touched, as the adapter's do.
    if (whole) {
      for (std::size_t p = 0; p < size; ++p) f.pixels[p] ^= all_dots;
      platform::all_pixels_changed(f);
    } else {
      const std::size_t dot = static_cast<std::size_t>(i) * 7919 % size;
      f.pixels[dot] ^= 1;
      const int row = static_cast<int>(dot / static_cast<std::size_t>(f.pixel_width()));
      platform::pixel_rows_changed(f, row, row + 1);
    }
    const auto start = HostClock::now();
    video.show(&f, true);
    if (i >= warm_up) total += HostClock::now() - start;
  }
  return Ms(total).count() / frames;
}

double mean_render_ms(platform::Frame f, int frames) {
  std::vector<std::uint32_t> rgb(static_cast<std::size_t>(f.native_width() * platform::frame_height));
  const auto start = HostClock::now();
  for (int i = 0; i < frames; ++i) {
    f.pixels[static_cast<std::size_t>(i)] ^= 1;
    platform::render_rgb(f, true, rgb);
  }
  return Ms(HostClock::now() - start).count() / frames;
}

// The window's whole draw path, as the back end runs it for each new picture: the frame
// rendered at one pixel per dot, uploaded, enlarged to the window and presented.
int draw(int frames) {
  SDL_SetMainReady();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bench_sdl: %s\n", SDL_GetError());
    return 1;
  }
  int status = 0;
  try {
    platform::SdlVideo video("Draw cost");
    SDL_Window* window = SDL_GetWindowFromID(video.window_id());
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
    // Without a renderer the picture is drawn on the window's own pixels.
    SDL_RendererInfo info{};
    SDL_Renderer* drawer = SDL_GetRenderer(window);
    const char* renderer = drawer != nullptr && SDL_GetRendererInfo(drawer, &info) == 0 ? info.name : "window-pixels";
    std::printf("window %dx%d, drawn with %s\n", w, h, renderer);
    const double wide = mean_draw_ms(video, graphics_frame(2), frames, true);
    const double narrow = mean_draw_ms(video, graphics_frame(1), frames, true);
    const double wide_dot = mean_draw_ms(video, graphics_frame(2), frames, false);
    const double narrow_dot = mean_draw_ms(video, graphics_frame(1), frames, false);
    const double render_wide = mean_render_ms(graphics_frame(2), frames);
    const double render_narrow = mean_render_ms(graphics_frame(1), frames);
    std::printf("%d frames each, every dot changed: 640x200 %.3f ms, 320x200 %.3f ms a frame\n", frames, wide, narrow);
    std::printf("one dot changed: 640x200 %.3f ms, 320x200 %.3f ms; rendering the dots alone %.3f, %.3f ms\n", wide_dot,
                narrow_dot, render_wide, render_narrow);
    result("window_width", w);
    result("window_height", h);
    result("draw_640_ms", wide);
    result("draw_320_ms", narrow);
    result("draw_640_one_dot_ms", wide_dot);
    result("draw_320_one_dot_ms", narrow_dot);
    result("render_640_ms", render_wide);
    result("render_320_ms", render_narrow);
    std::printf("RESULT drawing %s\n", renderer);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_sdl: %s\n", e.what());
    status = 1;
  }
  SDL_Quit();
  return status;
}

int count_argument(int argc, char** argv, int fallback) {
  return argc > 2 ? std::max(1, std::atoi(argv[2])) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const auto entered = HostClock::now();
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const std::string_view mode = argc > 1 ? argv[1] : "";
  try {
    if (mode == child_flag && argc > 2) return first_frame_child(argv[2], entered);
    if (mode == "first-frame") return first_frame(count_argument(argc, argv, 5));
    if (mode == "latency") return latency(count_argument(argc, argv, 50));
    if (mode == "draw") return draw(count_argument(argc, argv, 1000));
    if (mode == "title") return title(count_argument(argc, argv, 3));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_sdl: %s\n", e.what());
    return 2;
  }
  std::fprintf(stderr, "usage: bench_sdl first-frame [RUNS] | latency [PRESSES] | draw [FRAMES] | title [SECONDS]\n");
  return 2;
}
