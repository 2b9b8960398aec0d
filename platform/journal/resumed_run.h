#pragma once
// A resumed game: the journal answers the program for as long as it can, then the program goes
// on live from exactly there, the recorder carrying the journal on. The window and the page
// both resume this way; each opens its own live half.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/journal/journal_file.h"
#include "platform/journal/journal_format.h"
#include "platform/journal/recorder.h"
#include "platform/journal/replayer.h"
#include "platform/platform.h"

namespace platform {

// Whether `folder` holds, as its `name`, the new text a `replacing` record describes: the
// interrupted run's update took place, only its confirmation is missing.
bool in_place(const std::filesystem::path& folder, const journal::Record& replacing);

// The live half of a resumed game: the back end it goes on in (a window the run owns, or a page
// that outlives it) and the journal it writes on.
struct LiveParts {
  Platform* host = nullptr;
  std::unique_ptr<Platform> owned;  // the host, when the run owns it
  std::unique_ptr<journal::Writer> writer;
};
// Opens them, the journal cut at `cut_at` (or where its whole records end), and moves the
// program into the player's folder.
using OpenLive = std::function<LiveParts(std::optional<std::size_t> cut_at)>;

// A resumed game: the journal answers the program for as long as it can, and then the program
// is handed over to a live back end, where the recorder carries the journal on. The hand-over
// comes at the first call the journal cannot answer: a call for a key or the time of day needs
// the player; a request to make files durable after the last record means the replay has just
// finished a write that the run the journal came from never confirmed; an update of a shared
// file that the journal does not hold whole is made again live, from its start.
class ResumedRun final : public Platform {
 public:
  ResumedRun(HeadlessPlatform& headless, std::vector<journal::Record> records, std::vector<std::string> shared,
             OpenLive open_live, std::function<bool(const journal::Record&)> in_place)
      : headless_(headless),
        replayer_(headless, std::move(records), shared),
        shared_(std::move(shared)),
        open_live_(std::move(open_live)),
        in_place_(std::move(in_place)) {}

  bool live() const { return recorder_.has_value(); }
  // What the game goes on with once live.
  JournalRecorder& recorder() { return *recorder_; }
  const std::optional<Stop>& journal_stop() const { return replayer_.journal_stop(); }

  Counts now() override { return current().now(); }
  TimeOfDay time_of_day() override { return answering().time_of_day(); }
  void present(const Frame& frame) override { current().present(frame); }
  std::optional<KeyEvent> take_key() override { return answering().take_key(); }
  void sleep_until(Counts deadline) override { current().sleep_until(deadline); }
  void wait_for_key() override { answering().wait_for_key(); }
  void idle() override { current().idle(); }
  void start_tone(const ToneEntry& entry) override { current().start_tone(entry); }
  void stop_tones(Counts at) override { current().stop_tones(at); }
  void hold_after_error() override { current().hold_after_error(); }
  bool make_files_durable() override { return answering().make_files_durable(); }
  void replacing(const std::string& name, std::uint64_t size, std::uint32_t crc) override {
    answering().replacing(name, size, crc);
  }
  SharedAnswer ask_file(SharedQuery query, const std::string& name, const std::function<SharedAnswer()>& ask) override {
    Platform& to = journal::among(shared_, name) ? answering() : current();
    return to.ask_file(query, name, ask);
  }
  bool hold_for_update(const std::string& name, const std::function<HoldTry()>& try_take, Counts notice_after,
                       const std::function<void()>& notice) override {
    if (!live()) {
      if (const auto cut_at = replayer_.partial_update(in_place_)) hand_over(cut_at);
    }
    return answering().hold_for_update(name, try_take, notice_after, notice);
  }
  void update_ended(const std::string& name) override { answering().update_ended(name); }

 private:
  Platform& current() { return recorder_ ? static_cast<Platform&>(*recorder_) : replayer_; }
  // What answers a call the journal holds answers to: the journal while it has records left,
  // else the live game.
  Platform& answering() {
    if (!live() && replayer_.used_up()) hand_over(std::nullopt);
    return current();
  }

  // The live clock goes on from the replay's time, so that deadlines the program has already
  // computed stay ahead; of the tones the replay laid out, those over are dropped and the one
  // sounding now plays what is left of it; the picture the program has drawn is shown at once.
  void hand_over(std::optional<std::size_t> cut_at);

  HeadlessPlatform& headless_;
  JournalReplayer replayer_;
  std::vector<std::string> shared_;
  OpenLive open_live_;
  std::function<bool(const journal::Record&)> in_place_;
  LiveParts live_;
  std::optional<JournalRecorder> recorder_;  // after live_: it writes through it
};

}  // namespace platform
