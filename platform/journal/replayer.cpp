/*
 * Answers the program from a list of records instead of a live host. Two numbers mark the place:
 * the record due next and how many of its empty polls have been used. A call that needs a record
 * first checks that one is left, then wants the due record to be of its own kind with exactly its
 * empty polls used. A match moves on to the next record; anything else throws Stop, so a program
 * that strays is halted at the call that does not fit.
 */
#include "platform/journal/replayer.h"

#include <utility>

#include "platform/journal/journal_file.h"

namespace platform {

using journal::Record;
using journal::RecordKind;

JournalReplayer::JournalReplayer(Platform& headless, std::vector<Record> records, std::vector<std::string> shared)
    : headless_(headless), records_(std::move(records)), shared_(std::move(shared)) {}

std::string JournalReplayer::position() const {
  return "record " + std::to_string(next_ + 1) + " of " + std::to_string(records_.size()) + ", call for a key " +
         std::to_string(key_calls_);
}

void JournalReplayer::diverge(const std::string& program_asks) {
  std::string holds = "the end of the game";
  if (next_ < records_.size()) {
    const Record& r = records_[next_];
    // Cannot wrap below zero: take_key() raises empties_used_ only while it is less than the
    // record's count, and it goes back to 0 with each new record. With 5 polls in the record and 2
    // used, 3 are reported.
    const std::uint64_t empties = r.empty_polls - empties_used_;
    if (empties > 0) {
      holds = std::to_string(empties) + " more calls for a key that find none";
    } else if (r.kind == RecordKind::key) {
      holds = "a key";
    } else if (r.kind == RecordKind::time_of_day) {
      holds = "a reading of the time of day";
    } else if (r.kind == RecordKind::files_durable) {
      holds = "a request to make written files durable";
    } else if (r.kind == RecordKind::shared_file) {
      holds = "what the program learnt of " + r.name;
    } else if (r.kind == RecordKind::update_begun || r.kind == RecordKind::update_ended) {
      holds = "the hold on updating " + r.name;
    } else if (r.kind == RecordKind::replacing) {
      holds = "a new text of " + r.name;
    }
  }
  stop(journal_divergence_status, "the journal does not fit this program at " + position() + ": the program asks for " +
                                      program_asks + ", the journal holds " + holds +
                                      " (another build, or other hole files?)");
}

void JournalReplayer::stop(int status, std::string reason) {
  // Copied first, because the throw below moves `reason` away. The copy lets a caller tell this
  // stop from one thrown by the headless back end.
  journal_stop_ = Stop{status, reason};
  throw Stop{status, std::move(reason)};
}

void JournalReplayer::check_journal_left() {
  if (!used_up()) return;
  stop(0, "the journal ends here (" + std::to_string(records_.size()) + " records, " + std::to_string(key_calls_) +
              " calls for a key)");
}

// Indexes without a check, so callers first make sure that records are left. The polls must match
// exactly: a record with empty_polls 4 does not answer a call made after 3.
const Record* JournalReplayer::next_record_of(RecordKind kind) const {
  const Record& r = records_[next_];
  return r.empty_polls == empties_used_ && r.kind == kind ? &r : nullptr;
}

const Record& JournalReplayer::take_record(RecordKind kind, const std::string& program_asks) {
  const Record* r = next_record_of(kind);
  if (r == nullptr) diverge(program_asks);
  ++next_;
  empties_used_ = 0;
  return *r;
}

const Record& JournalReplayer::take_record(RecordKind kind, const std::string& name, const std::string& program_asks) {
  // A wrong name is caught before next_ moves, so the message still describes the record that did
  // not fit. A wrong kind is left to the call below.
  if (const Record* r = next_record_of(kind); r != nullptr && r->name != name) diverge(program_asks);
  return take_record(kind, program_asks);
}

TimeOfDay JournalReplayer::time_of_day() {
  check_journal_left();
  return take_record(RecordKind::time_of_day, "the time of day").time;
}

bool JournalReplayer::make_files_durable() {
  check_journal_left();
  return take_record(RecordKind::files_durable, "its written files to be made durable").durable;
}

std::optional<KeyEvent> JournalReplayer::take_key() {
  check_journal_left();
  ++key_calls_;
  const Record& r = records_[next_];
  // With empty_polls 3, the first three calls find no key and the fourth gets it, as the recorder
  // counted them.
  if (empties_used_ < r.empty_polls) {
    ++empties_used_;
    return std::nullopt;
  }
  if (r.kind != RecordKind::key) diverge("a key");
  ++next_;
  empties_used_ = 0;
  return r.key;
}

void JournalReplayer::wait_for_key() {
  check_journal_left();
  // The journal holds the key the program waits for; the time spent waiting is not kept.
  if (wait_sink_) wait_sink_();
}

SharedAnswer JournalReplayer::ask_file(SharedQuery query, const std::string& name,
                                       const std::function<SharedAnswer()>& ask) {
  if (!journal::among(shared_, name)) return ask();
  check_journal_left();
  const Record& r = take_record(RecordKind::shared_file, name, "what it learns of " + name);
  if (r.query != query) diverge("another question about " + name);
  return {r.status, r.data};
}

std::optional<std::size_t> JournalReplayer::partial_update(const std::function<bool(const Record&)>& in_place) const {
  if (used_up() || next_record_of(RecordKind::update_begun) == nullptr) return std::nullopt;
  // An end met before another beginning means the update is whole and can simply be replayed.
  // Running out of records, or meeting a new beginning first, means it was cut short.
  for (std::size_t i = next_ + 1; i < records_.size(); ++i) {
    if (records_[i].kind == RecordKind::update_ended) return std::nullopt;
    if (records_[i].kind == RecordKind::update_begun) break;
  }
  // Stopped after its new text took the old one's place: the update is done, only its
  // confirmation is missing, and making it again would enter its players twice.
  for (std::size_t i = next_ + 1; i < records_.size(); ++i) {
    if (records_[i].kind == RecordKind::replacing && in_place(records_[i])) return std::nullopt;
  }
  return records_[next_].start;
}

// Every update the journal holds is replayed, whole or not: what the replay writes stays in the
// replay's folder.
bool JournalReplayer::hold_for_update(const std::string& name, const std::function<HoldTry()>&, Counts,
                                      const std::function<void()>&) {
  check_journal_left();
  take_record(RecordKind::update_begun, name, "the hold on updating " + name);
  updating_ = true;
  return true;
}

void JournalReplayer::update_ended(const std::string& name) {
  // Cleared before the checks, which may throw, so updating() is already false if the run stops
  // here.
  updating_ = false;
  check_journal_left();
  take_record(RecordKind::update_ended, name, "to let go of the hold on updating " + name);
}

void JournalReplayer::replacing(const std::string& name, std::uint64_t size, std::uint32_t crc) {
  check_journal_left();
  const Record& r = take_record(RecordKind::replacing, name, "to put a new text in the place of " + name);
  if (r.size != size || r.crc != crc) diverge("to put another text in the place of " + name);
}

}  // namespace platform
