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
//
// Shared files (the board) are inputs too: every answer the program gets about one is kept,
// and so are the updates of one, from taking its hold to letting it go. A resume never replays
// an update the journal does not hold whole: it goes live where that update began and makes it
// afresh, in the player's folder, on the shared file as it is by then.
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
  // run the journal came from never confirmed; an update of a shared file that the journal does
  // not hold whole is made again live, from its start.
  enum class Handover { at_input, at_unconfirmed_write, at_update };
  // What a resumed run goes on with once the journal is used up; owned by whoever opens them.
  struct Live {
    Platform* host = nullptr;
    journal::Writer* writer = nullptr;
  };
  // At an update, `cut_at` is the byte of the journal where the update began: what the journal
  // holds from there is of the update made again, and goes.
  using GoLive = std::function<Live(Handover, std::optional<std::size_t> cut_at)>;
  // Whether the shared file already holds the new text a `replacing` record describes.
  using InPlace = std::function<bool(const journal::Record& replacing)>;

  // Records into `writer` while the program runs on `live`. `shared` names the shared files.
  JournalPlatform(Platform& live, journal::Writer& writer, std::vector<std::string> shared);
  // Replays `records` on `headless`. Without `go_live`, the run stops (status 0) at the first
  // call after the last record; with it, the run carries on in what it opens. An update the
  // journal holds only in part is replayed only when its new text is in place already.
  JournalPlatform(HeadlessPlatform& headless, std::vector<journal::Record> records, std::vector<std::string> shared,
                  GoLive go_live = {}, InPlace in_place = {});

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
  SharedAnswer ask_file(SharedQuery query, const std::string& name, const std::function<SharedAnswer()>& ask) override;
  bool hold_for_update(const std::string& name, const std::function<HoldTry()>& try_take, Counts notice_after,
                       const std::function<void()>& notice) override;
  void update_ended(const std::string& name) override;
  void replacing(const std::string& name, std::uint64_t size, std::uint32_t crc) override;

 private:
  bool replaying() const { return live_ == nullptr; }
  // While replaying: goes live when the records are used up, or stops if it cannot.
  void check_journal_left();
  void go_live(Handover at, std::optional<std::size_t> cut_at = std::nullopt);
  bool shared(const std::string& name) const;
  // While replaying: whether the update whose start is the next record ends in the journal.
  bool update_whole_in_journal() const;
  // While replaying: the next record, of `kind` and about `name`, or a divergence.
  const journal::Record& take_record(journal::RecordKind kind, const std::string& name,
                                     const std::string& program_asks);
  [[noreturn]] void diverge(const std::string& program_asks);
  [[noreturn]] void stop(int status, std::string reason);
  std::string position() const;
  void add(journal::RecordKind kind, const KeyEvent& key = {}, const TimeOfDay& time = {}, bool durable = true);
  void add(journal::Record record);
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
  std::vector<std::string> shared_;
  GoLive go_live_;
  InPlace in_place_;
  std::function<void()> wait_sink_;
  Counts offset_ = 0;  // program time = live time + offset_ after a resume
  std::uint64_t key_calls_ = 0;
  std::uint64_t empty_polls_ = 0;  // while recording: since the last record
  bool finished_ = false;
  bool updating_ = false;  // between taking a shared file's hold and letting it go
  bool stopped_by_host_ = false;
  std::optional<Stop> journal_stop_;
};

}  // namespace platform
