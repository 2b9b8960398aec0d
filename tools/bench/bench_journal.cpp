// Measures the journal: its bytes per minute of play for each game, and the time a resume of
// an 18-hole, 10-player minigolf game at its last hole takes to show the live picture. Prints
// "RESULT name value" lines and the section of BENCHMARKS.md they make.
//   bench_journal FIXTURE_HOLE SCRIPT     (SDL_VIDEODRIVER=dummy for the window)
// FIXTURE_HOLE is a hole that one stroke of "1" holes; SCRIPT a replay script of minigolf.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "busjump/game.h"
#include "golf/course.h"
#include "golf/flow.h"
#include "golf/hall_of_fame.h"
#include "platform/headless/headless.h"
#include "platform/journal/journal_file.h"
#include "platform/journal/journal_format.h"
#include "platform/journal/journal_run.h"
#include "platform/journal/recorder.h"
#include "services/session.h"
#include "tools/replay/replay_core.h"
#include "tools/replay/replay_core_script.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;
using Clock = std::chrono::steady_clock;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Records `game` on the headless back end from `script`; returns journal bytes per minute of game time.
double bytes_per_minute(tools::GameEntry game, const std::string& name, const journal::ProgramFiles& files,
                        const std::string& script_text, const fs::path& folder) {
  const tools::Script script = tools::parse_script(script_text);
  HeadlessPlatform host;
  host.set_script(script.events, script.end);
  double bytes = 0;
  {
    auto writer =
        journal::Writer::create(folder / (name + ".journal"), {name, "bench", journal::folder_files(folder, files)});
    JournalRecorder journalled(host, *writer, {"ZARIZ18.DAT"});
    game(journalled, folder);
  }
  bytes = static_cast<double>(fs::file_size(folder / (name + ".journal")));
  return bytes / (static_cast<double>(host.now()) / static_cast<double>(timer_hz) / 60);
}

// The first call the resumed game makes in the window ends the run: the picture is shown by then.
class FirstLiveCall final : public Platform {
 public:
  // `live` is set by the move into the player's folder, which the hand-over to the window makes.
  FirstLiveCall(Platform& inner, const bool& live) : inner_(inner), live_(live) {}
  Clock::time_point at{};
  std::uint64_t calls = 0;
  Counts now() override { return check(), inner_.now(); }
  TimeOfDay time_of_day() override { return inner_.time_of_day(); }
  void present(const Frame& f) override { inner_.present(f), check(); }
  std::optional<KeyEvent> take_key() override {
    ++key_calls_;
    auto k = inner_.take_key();
    check();
    return k;
  }
  void sleep_until(Counts d) override { inner_.sleep_until(d), check(); }
  void wait_for_key() override { inner_.wait_for_key(), check(); }
  void idle() override { inner_.idle(), check(); }
  void start_tone(const ToneEntry& e) override { inner_.start_tone(e); }
  void stop_tones(Counts t) override { inner_.stop_tones(t); }
  void hold_after_error() override {}
  bool make_files_durable() override { return inner_.make_files_durable(); }
  SharedAnswer ask_file(SharedQuery q, const std::string& name, const std::function<SharedAnswer()>& ask) override {
    return inner_.ask_file(q, name, ask);
  }
  bool hold_for_update(const std::string& name, const std::function<HoldTry()>& try_take, Counts after,
                       const std::function<void()>& notice) override {
    return inner_.hold_for_update(name, try_take, after, notice);
  }
  void update_ended(const std::string& name) override { inner_.update_ended(name); }
  void replacing(const std::string& name, std::uint64_t size, std::uint32_t crc) override {
    inner_.replacing(name, size, crc);
  }

 private:
  void check() {
    if (live_ && at == Clock::time_point{}) {
      at = Clock::now();
      calls = key_calls_;
      throw Stop{0, "live"};
    }
  }
  Platform& inner_;
  const bool& live_;
  std::uint64_t key_calls_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const bool section = argc == 4 && std::string(argv[3]) == "--section";
  if (argc != 3 && !section) {
    std::cerr << "usage: bench_journal FIXTURE_HOLE SCRIPT [--section]\n";
    return 2;
  }
  const fs::path hole = fs::absolute(argv[1]);
  const std::string golf_script = read(argv[2]);
  const fs::path work = fs::temp_directory_path() / ("bench_journal." + std::to_string(::getpid()));
  fs::create_directories(work);
  const fs::path data = fs::absolute(fs::path(argv[2]).parent_path() / "../../data");
  for (const auto& e : fs::directory_iterator(data)) fs::copy_file(e.path(), work / e.path().filename());

  const double golf =
      bytes_per_minute(golf::minigolf_main, "minigolf", {golf::hole_file_names(), {}}, golf_script, work);
  // A ride of ten minutes: past the title and instructions, then the throttle moved every second.
  std::string bus = "key space\nwait 1000\nkey space\nwait 1000\n";
  for (int s = 0; s < 600; ++s) bus += std::string("type ") + (s % 4 < 2 ? "6" : "4") + "\nwait 1000\n";
  const double busjump = bytes_per_minute(busjump::busjump_main, "busjump", {}, bus, work);
  if (!section) {
    std::printf("RESULT journal_minigolf_bytes_per_minute %.0f\nRESULT journal_busjump_bytes_per_minute %.0f\n", golf,
                busjump);
  }

  // Ten players on 18 one-stroke holes, the journal cut before the last player's stroke on 18.
  for (int n = 1; n <= 36; ++n) {
    fs::copy_file(hole, work / ("HOLE" + std::to_string(n) + ".DAT"), fs::copy_options::overwrite_existing);
  }
  fs::remove(work / "ZARIZ18.DAT");
  std::string script = "key space\nwait 500\ntype N\nkey enter\ntype 1\nkey enter\ntype 10\nkey enter\n";
  for (int p = 0; p < 10; ++p) script += "type P" + std::to_string(p) + "\nkey enter\n";
  for (int h = 1; h <= 18; ++h) {
    for (int p = 0; p < (h == 18 ? 9 : 10); ++p) script += "wait 3000\ntype 1\n";
    if (h < 18) script += "wait 3000\nkey space\n";
  }
  script += "wait 3000\n";
  bytes_per_minute(golf::minigolf_main, "minigolf", {golf::hole_file_names(), {}}, script, work);
  const journal::ProgramFiles golf_files{golf::hole_file_names(), {golf::fame_file_name}};
  std::vector<double> ms;
  for (int run = 0; run < 5; ++run) {
    const auto t0 = Clock::now();
    Clock::time_point live{};
    std::uint64_t calls_at_live = 0;
    services::ProgramRunner runner;
    bool went_live = false;
    run_journalled(
        {"minigolf", "bench", "Minigolf", golf_files}, work, true,
        [&](Platform& host, const fs::path& folder) {
          FirstLiveCall probe(host, went_live);
          const int status = golf::run_minigolf(probe, folder, runner);
          live = probe.at;
          calls_at_live = probe.calls;
          return status;
        },
        [&](const fs::path& moved) {
          went_live = true;
          services::move_program_folder(runner, moved);
        });
    ms.push_back(std::chrono::duration<double, std::milli>(live - t0).count());
    if (!section)
      std::fprintf(stderr, "live after %llu calls for a key, journal %ju bytes\n",
                   static_cast<unsigned long long>(calls_at_live),
                   static_cast<std::uintmax_t>(fs::file_size(work / "minigolf.journal")));
    // The resumed run appended to the journal: cut it back for the next run.
    bytes_per_minute(golf::minigolf_main, "minigolf", {golf::hole_file_names(), {}}, script, work);
  }
  std::sort(ms.begin(), ms.end());
  if (section) {
    const auto verdict = [](double v, double goal) { return v < goal ? "pass" : "FAIL"; };
    std::printf(
        "\n## The journal\n\n"
        "Measured by `bench_journal` (run by `./bench`):\n\n"
        "| Figure | Measured | Goal | Pass/fail |\n|---|---|---|---|\n"
        "| Journal of minigolf, course 1 played by one player (the replay script) | %.0f bytes a minute (%.0f KB an "
        "hour) | < 100 KB an hour | %s |\n"
        "| Journal of busjump, a ten-minute ride with the throttle moved every second | %.0f bytes a minute (%.0f KB "
        "an hour) | < 100 KB an hour | %s |\n"
        "| Resume of an 18-hole, 10-player game at its last hole, to the live picture (median of 5; worst %.1f ms) | "
        "%.1f ms | < 500 ms | %s |\n\n"
        "Bytes a minute are of game time, recorded through the journal's recorder on the headless\n"
        "back end: the journal holds the same records whatever the back end, since empty polls are\n"
        "counted, not timed. The resume runs `--resume`'s own path in the process (SDL's dummy video\n"
        "driver): reading and checking the journal and the 36 hole files, the replay of 17 holes and\n"
        "nine strokes on the 18th without window or sound, opening the window and presenting the\n"
        "picture, up to the game's first call in the window.\n",
        golf, golf * 60 / 1024, verdict(golf * 60 / 1024, 100), busjump, busjump * 60 / 1024,
        verdict(busjump * 60 / 1024, 100), ms.back(), ms[2], verdict(ms[2], 500));
  } else {
    std::printf("RESULT journal_resume_ms %.1f\nRESULT journal_resume_worst_ms %.1f\n", ms[2], ms.back());
  }
  fs::remove_all(work);
  return 0;
}
