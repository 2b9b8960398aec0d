// Runs a game on the headless back end from a key script and records what it showed and
// sounded.
#include "tools/replay/replay_core.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "tools/replay/replay_core_png.h"
#include "tools/replay/replay_core_screens.h"
#include "tools/replay/replay_core_script.h"
#include "tools/replay/replay_core_wav.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

platform::Counts limit_counts(double seconds) {
  // Written as a negated test so that NaN, for which every comparison is false, is refused along
  // with negative numbers.
  if (!(seconds >= 0) || seconds > longest_limit_seconds) {
    throw std::invalid_argument("the time limit must be a number of seconds from 0 to 1e9");
  }
  return static_cast<platform::Counts>(std::llround(seconds * static_cast<double>(platform::timer_hz)));
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  // Neither the open nor the write is checked on its own: either failure leaves the stream in a
  // failed state, and flushing pushes out the buffered text, so this one test catches both.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

// Snapshot names and "end" are single words; the key-wait labels ("wait 3") are not pictured.
bool pictured(const std::string& label) { return label.find(' ') == std::string::npos; }

}  // namespace

ReplayResult run_replay(GameEntry entry, const ReplayOptions& options) {
  // Script, clock and limit are read before any folder is made, so bad input throws without
  // leaving an output folder behind.
  const Script script = parse_script(options.script);
  const platform::TimeOfDay start = parse_clock(options.clock);
  const platform::Counts limit = limit_counts(options.limit_seconds);
  std::optional<fs::path> outdir;
  if (options.outdir) {
    // Made absolute before the game runs, so a later change of current directory cannot move the
    // output.
    outdir = fs::absolute(*options.outdir);
    fs::create_directories(*outdir);
  }
  const std::optional<fs::path> wav = options.wav ? std::optional(fs::absolute(*options.wav)) : std::nullopt;

  auto host = std::make_unique<platform::HeadlessPlatform>(start);
  host->set_script(script.events, script.end);
  host->set_limit(limit);
  std::string screens;
  // Set before the game starts. Text gathers in memory, while each picture is written as its block
  // arrives.
  host->set_block_sink([&](const std::string& label, platform::Counts at, const platform::Frame& frame) {
    screens += screen_block(label, at, frame);
    if (outdir && pictured(label)) write_png(*outdir / (label + ".png"), frame);
  });

  ReplayResult result;
  if (auto warning = lost_keys_warning(script); !warning.empty()) result.warnings.push_back(std::move(warning));
  result.status = entry(*host, options.dir);
  // Must come before screens is moved into the result, so that a block reaching the sink here is
  // still kept.
  host->take_end_block();

  if (host->last_stop()) result.reason = host->last_stop()->reason;
  result.screens = std::move(screens);
  result.tones = tones_text(host->tones());
  result.game_seconds = static_cast<double>(host->now()) / static_cast<double>(platform::timer_hz);
  if (outdir) {
    write_text(*outdir / "screens.txt", result.screens);
    write_text(*outdir / "tones.txt", result.tones);
  }
  if (wav) write_wav(*wav, host->tones(), host->now());
  return result;
}

}  // namespace tools
