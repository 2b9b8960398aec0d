#pragma once
// A decorator around a back end that keeps the journal of a run: everything the host gives the
// program that can change its course. Above the platform the program is deterministic, and its
// course depends only on which call for a key got which key and on the time of day it read;
// the clock's other readings only set deadlines, which change when things happen, not what.
//
// Recording, every call goes to the live back end and those answers are added to the journal.
// Replaying, the journal answers them and the rest goes to a headless back end; a call the
// journal cannot answer at that point stops the run, naming the place. Resuming, the journal is
// replayed at full speed, then the run carries on in a live back end from that very state.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/journal/journal_file.h"
#include "platform/journal/journal_format.h"
#include "platform/platform.h"

namespace platform {

// The exit status of a replay stopped because the journal and the program went apart.
inline constexpr int journal_divergence_status = 4;

class JournalPlatform final : public Platform {
 public:
  // The call at which a resumed run goes live. A call for a key or the time of day needs the
  // player; a request to make files durable means the replay has just finished a write that the
  // run the journal came from never confirmed.
  enum class Handover { at_input, at_unconfirmed_write };
  // What a resumed run goes on with once the journal is used up; owned by whoever opens them.
  struct Live {
    Platform* host = nullptr;
    journal::Writer* writer = nullptr;
    // Called before each request to make files durable from then on; false fails the request.
    std::function<bool()> before_durable;
  };
  using GoLive = std::function<Live(Handover)>;

  // Records into `writer` while the program runs on `live`.
  JournalPlatform(Platform& live, journal::Writer& writer);
  // Replays `records` on `headless`. Without `go_live`, the run stops (status 0) at the first
  // call after the last record; with it, the run carries on in what it opens.
  JournalPlatform(HeadlessPlatform& headless, std::vector<journal::Record> records, GoLive go_live = {});

  // Called in a replay when the program waits for a key (the screen it waits on is a block of
  // the replay's output).
  void set_wait_sink(std::function<void()> sink) { wait_sink_ = std::move(sink); }

  // Marks the journal finished: the program ended by itself. Only while recording.
  void finish();
  // Whether a live back end stopped the program (its window was closed).
  bool stopped_by_host() const { return stopped_by_host_; }
  bool live() const { return live_ != nullptr; }
  // Calls for a key so far, counted from the start of the run.
  std::uint64_t key_calls() const { return key_calls_; }
  // The last Stop this decorator threw of its own (the journal's end, a divergence), if any.
  const std::optional<Stop>& journal_stop() const { return journal_stop_; }

  // Platform
  Counts now() override;
  TimeOfDay time_of_day() override;
  void present(const Frame& frame) override;
  std::optional<KeyEvent> take_key() override;
  void sleep_until(Counts deadline) override;
  void wait_for_key() override;
  void idle() override;
  void start_tone(const ToneEntry& entry) override;
  void stop_tones(Counts at) override;
  void hold_after_error() override;
  bool make_files_durable() override;

 private:
  bool replaying() const { return live_ == nullptr; }
  // While replaying: goes live when the records are used up, or stops if it cannot.
  void check_journal_left();
  void go_live(Handover at);
  [[noreturn]] void diverge(const std::string& program_asks);
  [[noreturn]] void stop(int status, std::string reason);
  std::string position() const;
  void add(journal::RecordKind kind, const KeyEvent& key = {}, const TimeOfDay& time = {}, bool durable = true);
  // While replaying: the next record, when it is of `kind` after exactly the empty polls used.
  const journal::Record* next_record_of(journal::RecordKind kind) const;
  template <class Call>
  auto on_live(Call call) -> decltype(call());

  Platform* live_ = nullptr;
  journal::Writer* writer_ = nullptr;
  HeadlessPlatform* headless_ = nullptr;
  std::vector<journal::Record> records_;
  std::size_t next_ = 0;            // the record the journal answers with next
  std::uint64_t empties_used_ = 0;  // of that record's empty polls
  GoLive go_live_;
  std::function<bool()> before_durable_;
  std::function<void()> wait_sink_;
  Counts offset_ = 0;  // program time = live time + offset_ after a resume
  std::uint64_t key_calls_ = 0;
  std::uint64_t empty_polls_ = 0;  // while recording: since the last record
  bool finished_ = false;
  bool stopped_by_host_ = false;
  std::optional<Stop> journal_stop_;
};

}  // namespace platform
