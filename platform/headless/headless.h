#pragma once
// The null back end that tests and tools run on: a virtual clock that moves only when the
// program sleeps, keys from a script at virtual times, frames kept in memory, tones logged.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

class HeadlessPlatform final : public Platform {
 public:
  // A scripted event: a key that arrives at `at`, or a snapshot to take at `at` (`snap` names it).
  struct ScriptEvent {
    Counts at = 0;
    std::optional<KeyEvent> key;
    std::string snap;
  };

  // Called for every labelled picture: "wait N" when the program waits for a key and none is
  // waiting, a snapshot's name, or "end" (taken by the owner with `take_end_block`).
  using BlockSink = std::function<void(const std::string& label, Counts at, const Frame& frame)>;

  explicit HeadlessPlatform(TimeOfDay start = {12, 0, 0, 0});

  // The script: events in time order, and the time its last wait runs to.
  void set_script(std::vector<ScriptEvent> events, Counts script_end);
  // Convenience for tests: keys that are all there at the start.
  void queue_keys(const std::vector<KeyEvent>& keys);
  void set_block_sink(BlockSink sink) { sink_ = std::move(sink); }
  // Game time after which the run stops with status 3.
  void set_limit(Counts limit) { limit_ = limit; }
  // A short tick that an idle poll advances the virtual clock by.
  void set_idle_tick(Counts tick) { idle_tick_ = tick; }

  const Frame& last_frame() const { return frame_; }
  const std::vector<ToneEntry>& tones() const { return tones_; }
  int waits() const { return wait_count_; }
  // Hands the last picture to the sink as the "end" block, at the current time.
  void take_end_block();
  // The last Stop this back end threw, if any: how the run ended.
  const std::optional<Stop>& last_stop() const { return last_stop_; }

  // Platform
  Counts now() override { return now_; }
  TimeOfDay time_of_day() override;
  void present(const Frame& frame) override;
  std::optional<KeyEvent> take_key() override;
  void sleep_until(Counts deadline) override;
  void wait_for_key() override;
  void idle() override;
  void start_tone(const ToneEntry& entry) override;
  void stop_tones(Counts at) override;
  void hold_after_error() override {}
  bool hold_for_update(const std::string& name, const std::function<HoldTry()>& try_take, Counts notice_after,
                       const std::function<void()>& notice) override;

 private:
  void advance_to(Counts t);  // takes due snapshots, checks the limit
  bool script_over() const;
  void arrive_due_keys();     // keys due by now, up to the next snapshot
  void move_clock(Counts t);  // checks the limit
  [[noreturn]] void stop(int status, std::string reason);

  TimeOfDay start_;
  Counts now_ = 0;
  Counts script_end_ = 0;
  Counts limit_ = counts_from_ms(3600 * 1000);
  Counts idle_tick_ = counts_from_ms(1);
  std::deque<ScriptEvent> script_;
  std::deque<KeyEvent> arrived_;
  Frame frame_;
  std::vector<ToneEntry> tones_;
  BlockSink sink_;
  int wait_count_ = 0;
  bool presented_ = false;
  std::optional<Stop> last_stop_;
};

}  // namespace platform
