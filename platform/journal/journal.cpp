/*
 * Answers each platform call from a live host, whose answers it records, or from a journal already
 * recorded. While live_ is null the run is a replay: next_ and empties_used_ mark the place in
 * records_, and a recorded call takes its answer there or ends in diverge(). When the records run
 * out, check_journal_left() throws Stop or lets go_live() set live_ and writer_. That switch can
 * come in the middle of a call, so methods test replaying() again after the check.
 */
#include "platform/journal/journal.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace platform {

using journal::Record;
using journal::RecordKind;

JournalPlatform::JournalPlatform(Platform& live, journal::Writer& writer, std::vector<std::string> shared)
    : live_(&live), writer_(&writer), shared_(std::move(shared)) {}

JournalPlatform::JournalPlatform(HeadlessPlatform& headless, std::vector<Record> records,
                                 std::vector<std::string> shared, GoLive go_live, InPlace in_place)
    : headless_(&headless),
      records_(std::move(records)),
      shared_(std::move(shared)),
      go_live_(std::move(go_live)),
      in_place_(std::move(in_place)) {}

// Notes that a Stop came out of the live back end before passing it on; stop() notes its own in
// journal_stop_ instead.
template <class Call>
auto JournalPlatform::on_live(Call call) -> decltype(call()) {
  try {
    return call();
  } catch (const Stop&) {
    stopped_by_host_ = true;
    throw;
  }
}

void JournalPlatform::add(RecordKind kind, const KeyEvent& key, const TimeOfDay& time, bool durable) {
  Record r;
  r.kind = kind;
  r.key = key;
  r.time = time;
  r.durable = durable;
  add(std::move(r));
}

// Calls for a key that found none are not recorded one by one but counted into the next record:
// three of them and then a key make one key record with empty_polls 3. After the finished record
// nothing more is added.
void JournalPlatform::add(Record record) {
  if (finished_) return;
  record.empty_polls = empty_polls_;
  writer_->add(record);
  empty_polls_ = 0;
}

void JournalPlatform::finish() {
  if (replaying() || finished_) return;
  add(RecordKind::finished);
  finished_ = true;
}

std::string JournalPlatform::position() const {
  return "record " + std::to_string(next_ + 1) + " of " + std::to_string(records_.size()) + ", call for a key " +
         std::to_string(key_calls_);
}

// Describes the record at next_. Its unused empty polls come first, since they must be used up
// before the record itself can answer: with empty_polls 5 and empties_used_ 2, three are left. The
// subtraction cannot wrap, because take_key() raises empties_used_ only while it is below
// empty_polls.
void JournalPlatform::diverge(const std::string& program_asks) {
  std::string holds = "the end of the game";
  if (next_ < records_.size()) {
    const Record& r = records_[next_];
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

void JournalPlatform::stop(int status, std::string reason) {
  journal_stop_ = Stop{status, reason};
  throw Stop{status, std::move(reason)};
}

// Comes before every read of records_[next_] that answers a call: if the run is still replaying on
// return, next_ is below records_.size(). With go_live_ set and the records used up, the run is
// live on return.
void JournalPlatform::check_journal_left() {
  if (!replaying() || next_ < records_.size()) return;
  if (go_live_) {
    go_live(Handover::at_input);
    return;
  }
  stop(0, "the journal ends here (" + std::to_string(records_.size()) + " records, " + std::to_string(key_calls_) +
              " calls for a key)");
}

// The live clock goes on from the replay's time, so that deadlines the program has already
// computed stay ahead; of the tones the replay laid out, those over are dropped and the one
// sounding now plays what is left of it; the picture the program has drawn is shown at once.
void JournalPlatform::go_live(Handover at, std::optional<std::size_t> cut_at) {
  const Live parts = go_live_(at, cut_at);
  go_live_ = {};
  const Counts reached = headless_->now();
  live_ = parts.host;
  writer_ = parts.writer;
  // The calls for a key that found none before the record being made again are still owed to it.
  empty_polls_ = next_ < records_.size() ? empties_used_ : 0;
  // With the replay at 5000 and the live clock at 200, offset_ is 4800 and now() carries on from
  // 5000. A tone that began at 4900 with length 300 ends at 5200, so it starts live at 200 with
  // length 200.
  offset_ = reached - live_->now();
  for (const ToneEntry& tone : headless_->tones()) {
    const Counts end = tone.start + tone.length;
    if (end <= reached) continue;
    const Counts start = std::max(tone.start, reached);
    live_->start_tone({start - offset_, end - start, tone.frequency});
  }
  on_live([&] { live_->present(headless_->last_frame()); });
}

Counts JournalPlatform::now() {
  if (replaying()) return headless_->now();
  return live_->now() + offset_;
}

// Needs next_ below records_.size(). A record whose empty polls are not all used gives null even
// if the kind fits, because in the recorded run those polls came before it.
const Record* JournalPlatform::next_record_of(RecordKind kind) const {
  const Record& r = records_[next_];
  return r.empty_polls == empties_used_ && r.kind == kind ? &r : nullptr;
}

TimeOfDay JournalPlatform::time_of_day() {
  check_journal_left();
  if (!replaying()) {
    const TimeOfDay t = live_->time_of_day();
    add(RecordKind::time_of_day, {}, t);
    return t;
  }
  const Record* r = next_record_of(RecordKind::time_of_day);
  if (r == nullptr) diverge("the time of day");
  ++next_;
  empties_used_ = 0;
  return r->time;
}

bool JournalPlatform::make_files_durable() {
  // Must come before check_journal_left(), which would give at_input as the reason for the
  // handover. Afterwards the run is live and the check does nothing; without go_live_ the check
  // stops the run.
  if (replaying() && next_ == records_.size() && go_live_) go_live(Handover::at_unconfirmed_write);
  check_journal_left();
  if (!replaying()) {
    const bool durable = on_live([&] { return live_->make_files_durable(); });
    add(RecordKind::files_durable, {}, {}, durable);
    return durable;
  }
  const Record* r = next_record_of(RecordKind::files_durable);
  if (r == nullptr) diverge("its written files to be made durable");
  ++next_;
  empties_used_ = 0;
  return r->durable;
}

void JournalPlatform::present(const Frame& frame) {
  if (replaying()) {
    headless_->present(frame);
  } else {
    on_live([&] { live_->present(frame); });
  }
}

std::optional<KeyEvent> JournalPlatform::take_key() {
  check_journal_left();
  ++key_calls_;
  if (!replaying()) {
    const auto key = on_live([&] { return live_->take_key(); });
    if (key) {
      add(RecordKind::key, *key);
    } else {
      ++empty_polls_;
    }
    return key;
  }
  const Record& r = records_[next_];
  // A key record with empty_polls 2 answers two calls with nothing and the third with its key, and
  // only then does next_ move on. A record of another kind uses up its polls the same way, but
  // then diverges.
  if (empties_used_ < r.empty_polls) {
    ++empties_used_;
    return std::nullopt;
  }
  if (r.kind != RecordKind::key) diverge("a key");
  ++next_;
  empties_used_ = 0;
  return r.key;
}

// Deadlines are in program time, so the live back end gets them less offset_: with offset_ 4800,
// 5100 becomes 300.
void JournalPlatform::sleep_until(Counts deadline) {
  if (replaying()) {
    headless_->sleep_until(deadline);
  } else {
    on_live([&] { live_->sleep_until(deadline - offset_); });
  }
}

void JournalPlatform::wait_for_key() {
  check_journal_left();
  if (replaying()) {
    // The journal holds the key the program waits for; the time spent waiting is not kept.
    if (wait_sink_) wait_sink_();
    return;
  }
  on_live([&] { live_->wait_for_key(); });
}

void JournalPlatform::idle() {
  if (replaying()) {
    headless_->idle();
  } else {
    on_live([&] { live_->idle(); });
  }
}

void JournalPlatform::start_tone(const ToneEntry& entry) {
  if (replaying()) {
    headless_->start_tone(entry);
  } else {
    live_->start_tone({entry.start - offset_, entry.length, entry.frequency});
  }
}

void JournalPlatform::stop_tones(Counts at) {
  if (replaying()) {
    headless_->stop_tones(at);
  } else {
    live_->stop_tones(at - offset_);
  }
}

void JournalPlatform::hold_after_error() {
  // The program has ended by itself: whatever the player does with the message is no part of
  // its course. Only an update of a shared file cut short by the error is still owed: the
  // journal stays unfinished, so that a resume makes it again.
  if (replaying()) return;
  if (!updating_) finish();
  on_live([&] { live_->hold_after_error(); });
}

// Case is ignored, but the lengths must agree. The lambda takes unsigned char because toupper is
// undefined for most negative values.
bool JournalPlatform::shared(const std::string& name) const {
  const auto same = [&](const std::string& other) {
    return std::equal(name.begin(), name.end(), other.begin(), other.end(),
                      [](unsigned char a, unsigned char b) { return std::toupper(a) == std::toupper(b); });
  };
  return std::any_of(shared_.begin(), shared_.end(), same);
}

const Record& JournalPlatform::take_record(RecordKind kind, const std::string& name, const std::string& program_asks) {
  const Record* r = next_record_of(kind);
  if (r == nullptr || r->name != name) diverge(program_asks);
  ++next_;
  empties_used_ = 0;
  return *r;
}

SharedAnswer JournalPlatform::ask_file(SharedQuery query, const std::string& name,
                                       const std::function<SharedAnswer()>& ask) {
  if (!shared(name)) return ask();
  check_journal_left();
  if (!replaying()) {
    SharedAnswer answer = ask();
    Record r;
    r.kind = RecordKind::shared_file;
    r.query = query;
    r.name = name;
    r.status = answer.status;
    // A text longer than any board is kept as far as a record holds.
    r.data = answer.data.substr(0, journal::longest_shared_text);
    add(std::move(r));
    return answer;
  }
  // In a replay ask is not called for a shared file: the file may have changed since, and the
  // program must learn what it learnt then.
  const Record& r = take_record(RecordKind::shared_file, name, "what it learns of " + name);
  if (r.query != query) diverge("another question about " + name);
  return {r.status, r.data};
}

// The update_begun record itself stands at next_, so the search starts one later. With it at 4 and
// update_ended at 6 the update is whole; if the records end at 5, or another update_begun comes
// first, it is not.
bool JournalPlatform::update_whole_in_journal() const {
  for (std::size_t i = next_ + 1; i < records_.size(); ++i) {
    if (records_[i].kind == RecordKind::update_ended) return true;
    if (records_[i].kind == RecordKind::update_begun) return false;
  }
  return false;
}

bool JournalPlatform::hold_for_update(const std::string& name, const std::function<HoldTry()>& try_take,
                                      Counts notice_after, const std::function<void()>& notice) {
  check_journal_left();
  if (replaying()) {
    if (next_record_of(RecordKind::update_begun) == nullptr) diverge("the hold on updating " + name);
    // Without go_live_ even a partial update is replayed, and the run stops where the records end.
    // With it, a partial update is replayed only if in_place_ finds its new text there.
    bool replayed = !go_live_ || update_whole_in_journal();
    if (!replayed && in_place_) {
      // Killed after its new text took the old one's place: the update is done, only its
      // confirmation is missing, and making it again would enter its players twice.
      for (std::size_t i = next_ + 1; i < records_.size() && !replayed; ++i) {
        replayed = records_[i].kind == RecordKind::replacing && in_place_(records_[i]);
      }
    }
    if (replayed) {
      take_record(RecordKind::update_begun, name, "the hold on updating " + name);
      updating_ = true;
      return true;
    }
    // next_ stays on the update_begun record, so go_live() takes over the empty polls used before
    // it, and the record written anew below carries the same count.
    go_live(Handover::at_update, records_[next_].start);
  }
  updating_ = true;
  const bool taken = on_live([&] { return live_->hold_for_update(name, try_take, notice_after, notice); });
  if (taken) {
    Record r;
    r.kind = RecordKind::update_begun;
    r.name = name;
    add(std::move(r));
  }
  return taken;
}

void JournalPlatform::update_ended(const std::string& name) {
  updating_ = false;
  // An update replayed because its text was in place may have no end record. The check can then go
  // live here, and the missing record is written below.
  check_journal_left();
  if (replaying()) {
    take_record(RecordKind::update_ended, name, "to let go of the hold on updating " + name);
    return;
  }
  // Recorded only after the host has returned: if it throws, the journal shows an update without
  // an end, which update_whole_in_journal() refuses.
  live_->update_ended(name);
  Record r;
  r.kind = RecordKind::update_ended;
  r.name = name;
  add(std::move(r));
}

void JournalPlatform::replacing(const std::string& name, std::uint64_t size, std::uint32_t crc) {
  if (replaying() && next_ == records_.size() && go_live_) go_live(Handover::at_unconfirmed_write);
  check_journal_left();
  if (replaying()) {
    const Record& r = take_record(RecordKind::replacing, name, "to put a new text in the place of " + name);
    // The journal keeps only the size and crc of the new text, so these are what the replayed
    // program is held to.
    if (r.size != size || r.crc != crc) diverge("to put another text in the place of " + name);
    return;
  }
  live_->replacing(name, size, crc);
  Record r;
  r.kind = RecordKind::replacing;
  r.name = name;
  r.size = size;
  r.crc = crc;
  add(std::move(r));
}

}  // namespace platform
