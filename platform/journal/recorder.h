#pragma once
// Keeps the journal of a run: everything the host gives the program that can change its course.
// Above the platform the program is deterministic, and its course depends only on which call for
// a key got which key and on the time of day it read; the clock's other readings only set
// deadlines, which change when things happen, not what. Every call goes to the live back end,
// and those answers are added to the journal as they are given.
//
// Shared files (the board) are inputs too: every answer the program gets about one is kept, and
// so are the updates of one, from taking its hold to letting it go.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/journal/journal_file.h"
#include "platform/journal/journal_format.h"
#include "platform/platform.h"

namespace platform {

// Where a replayed run stands when it goes on live: the recorder carries on from there.
struct RecordingStart {
  Counts offset = 0;              // program time = live time + offset
  std::uint64_t empty_polls = 0;  // calls for a key that found none, owed to the next record
  bool updating = false;          // inside an update of a shared file
};

class JournalRecorder final : public Platform {
 public:
  // Records into `writer` while the program runs on `live`. `shared` names the shared files.
  JournalRecorder(Platform& live, journal::Writer& writer, std::vector<std::string> shared, RecordingStart from = {});

  // Marks the journal finished: the program ended by itself.
  void finish();
  // Whether the live back end stopped the program (its window was closed).
  bool stopped_by_host() const { return stopped_by_host_; }
  // Calls for a key so far.
  std::uint64_t key_calls() const { return key_calls_; }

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
  void add(journal::Record record);
  template <class Call>
  auto on_live(Call call) -> decltype(call());

  Platform& live_;
  journal::Writer& writer_;
  std::vector<std::string> shared_;
  Counts offset_;
  std::uint64_t empty_polls_;  // since the last record
  bool updating_;              // between taking a shared file's hold and letting it go
  std::uint64_t key_calls_ = 0;
  bool finished_ = false;
  bool stopped_by_host_ = false;
};

}  // namespace platform
