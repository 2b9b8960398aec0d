#include "platform/journal/journal.h"

#include <algorithm>
#include <utility>

namespace platform {

using journal::Record;
using journal::RecordKind;

JournalPlatform::JournalPlatform(Platform& live, journal::Writer& writer) : live_(&live), writer_(&writer) {}

JournalPlatform::JournalPlatform(HeadlessPlatform& headless, std::vector<Record> records, GoLive go_live)
    : headless_(&headless), records_(std::move(records)), go_live_(std::move(go_live)) {}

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
  if (finished_) return;
  writer_->add(Record{kind, empty_polls_, key, time, durable});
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
void JournalPlatform::go_live(Handover at) {
  const Live parts = go_live_(at);
  go_live_ = {};
  const Counts reached = headless_->now();
  live_ = parts.host;
  writer_ = parts.writer;
  before_durable_ = parts.before_durable;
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
  if (replaying() && next_ == records_.size() && go_live_) go_live(Handover::at_unconfirmed_write);
  check_journal_left();
  if (!replaying()) {
    const bool durable =
        (!before_durable_ || before_durable_()) && on_live([&] { return live_->make_files_durable(); });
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
  if (empties_used_ < r.empty_polls) {
    ++empties_used_;
    return std::nullopt;
  }
  if (r.kind != RecordKind::key) diverge("a key");
  ++next_;
  empties_used_ = 0;
  return r.key;
}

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
  // its course.
  if (replaying()) return;
  finish();
  on_live([&] { live_->hold_after_error(); });
}

}  // namespace platform
