/*
 * Passes the program's calls to a live back end and turns the answers that can change its course
 * into records for the writer. A call for a key that finds none makes no record; it is counted,
 * and the next record carries the count, so a replay can place each record among those calls.
 * Times are shifted by a fixed offset on the way in and out, which lets a resumed program's clock
 * go on where its replay left it. Once the finishing record is added, nothing follows it.
 */
#include "platform/journal/recorder.h"

#include <utility>

namespace platform {

using journal::Record;
using journal::RecordKind;

namespace {

Record record_of(RecordKind kind) {
  Record r;
  r.kind = kind;
  return r;
}

Record named(RecordKind kind, const std::string& name) {
  Record r = record_of(kind);
  r.name = name;
  return r;
}

}  // namespace

JournalRecorder::JournalRecorder(Platform& live, journal::Writer& writer, std::vector<std::string> shared,
                                 RecordingStart from)
    : live_(live),
      writer_(writer),
      shared_(std::move(shared)),
      offset_(from.offset),
      empty_polls_(from.empty_polls),
      updating_(from.updating) {}

// The Stop is noted and thrown on unchanged, so the program still unwinds while stopped_by_host()
// keeps the cause.
template <class Call>
auto JournalRecorder::on_live(Call call) -> decltype(call()) {
  try {
    return call();
  } catch (const Stop&) {
    stopped_by_host_ = true;
    throw;
  }
}

// Three empty polls and then a key give one key record with empty_polls 3, and the count starts
// again at 0.
void JournalRecorder::add(Record record) {
  if (finished_) return;
  record.empty_polls = empty_polls_;
  writer_.add(record);
  empty_polls_ = 0;
}

void JournalRecorder::finish() {
  if (finished_) return;
  // Must come before the flag is set, since add() drops everything once finished_ is true. This
  // record also carries the empty polls still owed.
  add(record_of(RecordKind::finished));
  finished_ = true;
}

Counts JournalRecorder::now() { return live_.now() + offset_; }

TimeOfDay JournalRecorder::time_of_day() {
  const TimeOfDay t = live_.time_of_day();
  Record r = record_of(RecordKind::time_of_day);
  r.time = t;
  add(std::move(r));
  return t;
}

bool JournalRecorder::make_files_durable() {
  const bool durable = on_live([&] { return live_.make_files_durable(); });
  Record r = record_of(RecordKind::files_durable);
  r.durable = durable;
  add(std::move(r));
  return durable;
}

void JournalRecorder::present(const Frame& frame) {
  on_live([&] { live_.present(frame); });
}

std::optional<KeyEvent> JournalRecorder::take_key() {
  ++key_calls_;
  const auto key = on_live([&] { return live_.take_key(); });
  if (key) {
    Record r = record_of(RecordKind::key);
    r.key = *key;
    add(std::move(r));
  } else {
    ++empty_polls_;
  }
  return key;
}

void JournalRecorder::sleep_until(Counts deadline) {
  // Turns program time back into live time: with an offset of 500, a deadline of 1200 is 700 on
  // the live clock.
  on_live([&] { live_.sleep_until(deadline - offset_); });
}

void JournalRecorder::wait_for_key() {
  on_live([&] { live_.wait_for_key(); });
}

void JournalRecorder::idle() {
  on_live([&] { live_.idle(); });
}

void JournalRecorder::start_tone(const ToneEntry& entry) {
  live_.start_tone({entry.start - offset_, entry.length, entry.frequency});
}

void JournalRecorder::stop_tones(Counts at) { live_.stop_tones(at - offset_); }

void JournalRecorder::hold_after_error() {
  // The program has ended by itself: whatever the player does with the message is no part of
  // its course. Only an update of a shared file cut short by the error is still owed: the
  // journal stays unfinished, so that a resume makes it again.
  if (!updating_) finish();
  on_live([&] { live_.hold_after_error(); });
}

SharedAnswer JournalRecorder::ask_file(SharedQuery query, const std::string& name,
                                       const std::function<SharedAnswer()>& ask) {
  // Other files stay out of the journal; a replay calls `ask` for them again.
  if (!journal::among(shared_, name)) return ask();
  SharedAnswer answer = ask();
  Record r = named(RecordKind::shared_file, name);
  r.query = query;
  r.status = answer.status;
  // A text longer than any board is kept as far as a record holds.
  r.data = answer.data.substr(0, journal::longest_shared_text);
  add(std::move(r));
  return answer;
}

bool JournalRecorder::hold_for_update(const std::string& name, const std::function<HoldTry()>& try_take,
                                      Counts notice_after, const std::function<void()>& notice) {
  updating_ = true;
  const bool taken = on_live([&] { return live_.hold_for_update(name, try_take, notice_after, notice); });
  if (taken) add(named(RecordKind::update_begun, name));
  return taken;
}

void JournalRecorder::update_ended(const std::string& name) {
  updating_ = false;
  live_.update_ended(name);
  // Added only after the live back end has returned, so a run cut short before this leaves an
  // update without an end, which is what partial_update() looks for.
  add(named(RecordKind::update_ended, name));
}

void JournalRecorder::replacing(const std::string& name, std::uint64_t size, std::uint32_t crc) {
  live_.replacing(name, size, crc);
  Record r = named(RecordKind::replacing, name);
  r.size = size;
  r.crc = crc;
  add(std::move(r));
}

}  // namespace platform
