#pragma once
// Replays the journal of a run: the journal answers every call that can change the program's
// course (a key, the time of day, what it learns of a shared file, whether its files were made
// durable) and a headless back end takes the rest. A call the journal cannot answer at that
// point stops the run, naming the place; a call after the last record stops it with status 0.
// A resume asks first whether the journal can answer (used_up, partial_update) and goes on live
// where it cannot.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/journal/journal_format.h"
#include "platform/platform.h"

namespace platform {

// The exit status of a replay stopped because the journal and the program went apart.
inline constexpr int journal_divergence_status = 4;

class JournalReplayer final : public Platform {
 public:
  // Replays `records` on `headless` (a headless back end, or one that plays the replay back
  // in real time). `shared` names the shared files.
  JournalReplayer(Platform& headless, std::vector<journal::Record> records, std::vector<std::string> shared);

  // Called when the program waits for a key (the screen it waits on is a block of the replay's
  // output).
  void set_wait_sink(std::function<void()> sink) { wait_sink_ = std::move(sink); }
  // The last Stop the replay threw of its own (the journal's end, a divergence), if any.
  const std::optional<Stop>& journal_stop() const { return journal_stop_; }
  // Calls for a key so far.
  std::uint64_t key_calls() const { return key_calls_; }

  // The record that answers next: how far the replay has come.
  std::size_t next_record() const { return next_; }
  // Whether every record has answered its call.
  bool used_up() const { return next_ == records_.size(); }
  // Calls for a key that found none since the last record answered: owed to the next record.
  std::uint64_t empty_polls_owed() const { return used_up() ? 0 : empties_used_; }
  // Whether the program is inside an update of a shared file.
  bool updating() const { return updating_; }
  // At a call to take the hold on updating a shared file: when the next record begins an update
  // the journal does not hold to its end (the run was stopped on the way) and whose new text
  // `in_place` does not find in place already, the journal's byte where that update begins.
  std::optional<std::size_t> partial_update(const std::function<bool(const journal::Record&)>& in_place) const;

  // Platform
  Counts now() override { return headless_.now(); }
  TimeOfDay time_of_day() override;
  void present(const Frame& frame) override { headless_.present(frame); }
  std::optional<KeyEvent> take_key() override;
  void sleep_until(Counts deadline) override { headless_.sleep_until(deadline); }
  void wait_for_key() override;
  void idle() override { headless_.idle(); }
  void start_tone(const ToneEntry& entry) override { headless_.start_tone(entry); }
  void stop_tones(Counts at) override { headless_.stop_tones(at); }
  // The program has ended by itself: the journal holds nothing of what follows.
  void hold_after_error() override {}
  bool make_files_durable() override;
  SharedAnswer ask_file(SharedQuery query, const std::string& name, const std::function<SharedAnswer()>& ask) override;
  bool hold_for_update(const std::string& name, const std::function<HoldTry()>& try_take, Counts notice_after,
                       const std::function<void()>& notice) override;
  void update_ended(const std::string& name) override;
  void replacing(const std::string& name, std::uint64_t size, std::uint32_t crc) override;

 private:
  // Stops the run when the records are used up.
  void check_journal_left();
  // The next record, when it is of `kind` after exactly the empty polls used.
  const journal::Record* next_record_of(journal::RecordKind kind) const;
  // The next record, of `kind` (and about `name`), or a divergence.
  const journal::Record& take_record(journal::RecordKind kind, const std::string& program_asks);
  const journal::Record& take_record(journal::RecordKind kind, const std::string& name,
                                     const std::string& program_asks);
  [[noreturn]] void diverge(const std::string& program_asks);
  [[noreturn]] void stop(int status, std::string reason);
  std::string position() const;

  Platform& headless_;
  std::vector<journal::Record> records_;
  std::vector<std::string> shared_;
  std::size_t next_ = 0;            // the record the journal answers with next
  std::uint64_t empties_used_ = 0;  // of that record's empty polls
  std::uint64_t key_calls_ = 0;
  bool updating_ = false;  // between taking a shared file's hold and letting it go
  std::function<void()> wait_sink_;
  std::optional<Stop> journal_stop_;
};

}  // namespace platform
