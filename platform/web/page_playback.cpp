#include "platform/web/page_playback.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/journal/journal_file.h"
#include "platform/journal/replayer.h"
#include "platform/web/web_page.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The speeds the page offers.
constexpr std::array<int, 3> speeds{1, 2, 8};
// A wait for the player had no length the journal kept: the playback gives each this much of
// the game's time, so that the picture the player answered can be seen.
constexpr Counts answer_beat = counts_from_ms(600);
// How long the playback sleeps at most before it looks at the controls again.
constexpr Counts control_period = counts_from_ms(50);
// An idle poll of the game takes this long of its time, as a poll in the page does.
constexpr Counts idle_tick = counts_from_ms(1);

// A file the page wrote for the program; "" when there is none.
std::string read_text(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error) ? journal::read_file(path) : std::string();
}

// The back end beneath the journal's replayer: headless up to the start point, then the page
// with the game's time running at the chosen speed from where the replay left it.
class PlaybackHost final : public Platform {
 public:
  PlaybackHost(WebPlatform& page, std::size_t start_record, int speed, bool paused)
      : page_(page), start_record_(start_record), speed_(speed), paused_(paused) {
    constexpr Counts never = std::numeric_limits<Counts>::max();
    fast_.set_script({}, never);
    fast_.set_limit(never);
  }

  void watch(const JournalReplayer& replayer) { replayer_ = &replayer; }
  bool shown() const { return shown_; }
  // The page's controls: taken at the next call of the game.
  void control(int speed, bool paused) {
    if (std::find(speeds.begin(), speeds.end(), speed) != speeds.end()) asked_speed_ = speed;
    asked_paused_ = paused;
    web_page::wake();
  }

  Counts now() override {
    check();
    return shown_ ? game_time(page_.now()) : fast_.now();
  }
  TimeOfDay time_of_day() override { return fast_.time_of_day(); }
  void present(const Frame& frame) override {
    check();
    if (shown_)
      page_.present(frame);
    else
      fast_.present(frame);
  }
  std::optional<KeyEvent> take_key() override { return std::nullopt; }
  void sleep_until(Counts deadline) override {
    check();
    if (!shown_) return fast_.sleep_until(deadline);
    for (;;) {
      apply_controls();
      if (paused_) {
        web_page::wait(-1.0);
        continue;
      }
      const Counts page_now = page_.now();
      if (game_time(page_now) >= deadline) return;
      page_.sleep_until(std::min(page_time(deadline), page_now + control_period));
    }
  }
  void wait_for_key() override {}
  void idle() override {
    check();
    if (shown_)
      sleep_until(now() + idle_tick);
    else
      fast_.idle();
  }
  void start_tone(const ToneEntry& entry) override {
    if (!shown_) return fast_.start_tone(entry);
    page_.start_tone({page_time(entry.start), entry.length / speed_, entry.frequency});
  }
  void stop_tones(Counts at) override {
    if (shown_)
      page_.stop_tones(page_time(at));
    else
      fast_.stop_tones(at);
  }
  void hold_after_error() override {}

  // Called when the game waits for the player: the journal answers after a beat.
  void beat() {
    if (shown_) sleep_until(now() + answer_beat);
  }

 private:
  // Goes over to the page once the replay reaches the start point: the picture the replay
  // has drawn is shown at once, and the game's time goes on from the replay's.
  void check() {
    if (shown_ || replayer_ == nullptr || replayer_->next_record() < start_record_) return;
    shown_ = true;
    base_game_ = fast_.now();
    base_page_ = page_.now();
    if (fast_.last_frame().version != 0) page_.present(fast_.last_frame());
  }
  // A change of speed or a pause starts the game's time afresh from where it stands.
  void apply_controls() {
    if (asked_speed_ == speed_ && asked_paused_ == paused_) return;
    const Counts page_now = page_.now();
    base_game_ = game_time(page_now);
    base_page_ = page_now;
    speed_ = asked_speed_;
    paused_ = asked_paused_;
  }
  Counts game_time(Counts page_now) const {
    return paused_ ? base_game_ : base_game_ + (page_now - base_page_) * speed_;
  }
  Counts page_time(Counts game) const { return base_page_ + (game - base_game_) / speed_; }

  WebPlatform& page_;
  HeadlessPlatform fast_;
  const JournalReplayer* replayer_ = nullptr;
  std::size_t start_record_;
  bool shown_ = false;
  int speed_;
  bool paused_;
  int asked_speed_ = speed_;
  bool asked_paused_ = paused_;
  Counts base_game_ = 0;
  Counts base_page_ = 0;
};

// For the page's controls: the playback under way and how far it has come.
struct Progress {
  PlaybackHost* host = nullptr;
  const JournalReplayer* replayer = nullptr;
  std::vector<std::size_t> keys_before;  // of each record: the keys the journal holds before it
  std::size_t keys = 0;
  std::string folder;
  bool shown = false;  // after the playback: whether it got to show the game
};
Progress progress;

}  // namespace

[[clang::minsize]] std::optional<PlaybackRequest> playback_request() {
  const fs::path folder = page_playback_folder;
  PlaybackRequest request;
  request.refused = read_text(folder / "refused");
  request.journal = read_text(folder / "journal");
  if (request.refused.empty() && request.journal.empty()) return std::nullopt;
  request.build = read_text(folder / "build");
  const std::string carried = read_text(folder / "carried");
  for (std::size_t at = 0, end = 0; at < carried.size(); at = end + 1) {
    end = std::min(carried.find('\n', at), carried.size());
    request.carried.push_back(carried.substr(at, end - at));
  }
  // "AT LIVE PAUSED SPEED", whole numbers.
  const std::string options = read_text(folder / "options");
  std::array<std::size_t, 4> values{0, 0, 0, 1};
  const char* at = options.data();
  const char* const end = at + options.size();
  for (auto& value : values) {
    at = std::from_chars(at, end, value).ptr;
    if (at != end) ++at;
  }
  request.at = values[0];
  request.live = values[1] != 0;
  request.paused = values[2] != 0;
  if (std::find(speeds.begin(), speeds.end(), static_cast<int>(values[3])) != speeds.end())
    request.speed = static_cast<int>(values[3]);
  return request;
}

std::size_t record_of_key(const journal::Journal& journal, std::size_t keys) {
  const auto& records = journal.records;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].kind != journal::RecordKind::key) continue;
    if (keys == 0) return i;
    --keys;
  }
  return records.size();
}

[[clang::minsize]] int play_back(WebPlatform& page, const JournalledProgram& program, journal::Journal journal,
                                 const fs::path& folder, const PlaybackRequest& request, const ProgramBody& body) {
  PlaybackHost host(page, record_of_key(journal, request.at), request.speed, request.paused);
  progress.keys_before.clear();
  std::size_t keys = 0;
  for (const auto& r : journal.records) {
    progress.keys_before.push_back(keys);
    if (r.kind == journal::RecordKind::key) ++keys;
  }
  progress.keys_before.push_back(keys);
  progress.keys = keys;
  progress.folder = folder.string();
  JournalReplayer replayer(host, std::move(journal.records), program.files.kept);
  host.watch(replayer);
  replayer.set_wait_sink([&host] { host.beat(); });
  progress.host = &host;
  progress.replayer = &replayer;
  web_page::playback_started(keys);
  const int status = body(replayer, folder);
  progress.shown = host.shown();
  progress.host = nullptr;
  if (const auto& stop = replayer.journal_stop(); stop && stop->status != 0) {
    web_page::playback_said(
        "The playback stopped where this build plays the game otherwise than the one that made "
        "the link: " +
        stop->reason + ".");
  }
  // Where the replay ended, for the page's controls after the end.
  progress.keys_before.assign(
      1, progress.keys_before.at(std::min(replayer.next_record(), progress.keys_before.size() - 1)));
  progress.replayer = nullptr;
  return status;
}

}  // namespace platform

// The page's playback controls call these.
extern "C" {

EMSCRIPTEN_KEEPALIVE void cga_playback_control(int speed, int paused) {
  if (platform::progress.host != nullptr) platform::progress.host->control(speed, paused != 0);
}

// The keys played back so far.
EMSCRIPTEN_KEEPALIVE int cga_playback_keys() {
  const auto& p = platform::progress;
  if (p.keys_before.empty()) return 0;
  if (p.replayer == nullptr) return static_cast<int>(p.keys_before.front());
  return static_cast<int>(p.keys_before[std::min(p.replayer->next_record(), p.keys_before.size() - 1)]);
}

// Whether the playback shows the game yet (it has reached its start point).
EMSCRIPTEN_KEEPALIVE int cga_playback_shown() {
  const auto& p = platform::progress;
  return (p.host != nullptr ? p.host->shown() : p.shown) ? 1 : 0;
}

// The folder the game is played back in (its board is there).
EMSCRIPTEN_KEEPALIVE const char* cga_playback_folder() { return platform::progress.folder.c_str(); }
}
