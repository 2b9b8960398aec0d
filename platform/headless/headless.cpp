/*
 * Drives a program in virtual time from a script of keys and snapshots. Sleeping, idling and
 * waiting for a key all go through advance_to, which plays the events now due in time order: keys
 * are queued for take_key, snapshots go to the sink with the last presented frame. A run ends by a
 * thrown Stop, with status 0 when the script is over and 3 when the clock reaches its limit.
 */
#include "platform/headless/headless.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace platform {
namespace {

constexpr std::int64_t hundredths_per_day = 24LL * 60 * 60 * 100;

// "3600", "0.5": the limit as the user gave it, to the millisecond.
std::string seconds_text(Counts counts) {
  // Half of timer_hz is added first, so the division rounds to the nearest millisecond.
  const std::int64_t ms = (counts * 1000 + timer_hz / 2) / timer_hz;
  std::string text = std::to_string(ms / 1000);
  std::int64_t fraction = ms % 1000;
  if (fraction != 0) {
    // Adding 1000 and dropping the first digit keeps the leading zeros: 50 ms gives "1050", "050"
    // and at last "05".
    std::string digits = std::to_string(fraction + 1000).substr(1);
    while (digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return text;
}

}  // namespace

HeadlessPlatform::HeadlessPlatform(TimeOfDay start) : start_(start) {}

void HeadlessPlatform::set_script(std::vector<ScriptEvent> events, Counts script_end) {
  script_.assign(std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
  script_end_ = script_end;
}

void HeadlessPlatform::queue_keys(const std::vector<KeyEvent>& keys) {
  arrived_.insert(arrived_.end(), keys.begin(), keys.end());
}

void HeadlessPlatform::take_end_block() {
  if (sink_) sink_("end", now_, frame_);
}

TimeOfDay HeadlessPlatform::time_of_day() {
  const std::int64_t start =
      ((static_cast<std::int64_t>(start_.hours) * 60 + start_.minutes) * 60 + start_.seconds) * 100 + start_.hundredths;
  // The remainder wraps at midnight: one second after 23:59:59.50 is 8640050 hundredths, which
  // leaves 50, or 0:00:00.50.
  const std::int64_t t = (start + now_ * 100 / timer_hz) % hundredths_per_day;
  return {static_cast<int>(t / 360000), static_cast<int>(t / 6000 % 60), static_cast<int>(t / 100 % 60),
          static_cast<int>(t % 100)};
}

void HeadlessPlatform::present(const Frame& frame) {
  // An equal version counts as the same picture; presented_ lets the first frame in whatever its
  // version.
  if (presented_ && frame.version == frame_.version) return;
  frame_ = frame;
  presented_ = true;
}

std::optional<KeyEvent> HeadlessPlatform::take_key() {
  // A key behind a snapshot stays in the script until advance_to has taken that snapshot, so the
  // picture comes before the key.
  arrive_due_keys();
  if (arrived_.empty()) return std::nullopt;
  const KeyEvent key = arrived_.front();
  arrived_.pop_front();
  return key;
}

void HeadlessPlatform::sleep_until(Counts deadline) { advance_to(std::max(deadline, now_)); }

void HeadlessPlatform::wait_for_key() {
  advance_to(now_);
  if (!arrived_.empty()) return;
  const auto next_key =
      std::find_if(script_.begin(), script_.end(), [](const ScriptEvent& e) { return e.key.has_value(); });
  if (next_key == script_.end()) {
    // Nothing more will be typed: play out the remaining snapshots and the script's last wait.
    const Counts last_event = script_.empty() ? now_ : script_.back().at;
    advance_to(std::max({now_, last_event, script_end_}));
    stop(0, "script over");
  }
  // Copied now, because advance_to pops events and leaves the iterator invalid.
  const Counts key_at = next_key->at;
  ++wait_count_;
  if (sink_) sink_("wait " + std::to_string(wait_count_), now_, frame_);
  advance_to(key_at);
}

void HeadlessPlatform::idle() {
  advance_to(now_);
  if (script_over()) stop(0, "script over");
  // At least one count, so the clock moves even with a tick of 0. The cut below gives the program
  // control at the next event's time.
  Counts target = now_ + std::max<Counts>(idle_tick_, 1);
  if (!script_.empty()) {
    target = std::min(target, script_.front().at);
  } else if (now_ < script_end_) {
    target = std::min(target, script_end_);
  }
  advance_to(target);
}

void HeadlessPlatform::start_tone(const ToneEntry& entry) { tones_.push_back(entry); }

void HeadlessPlatform::stop_tones(Counts at) {
  // With `at` 100, a tone from 100 on is dropped, and one that starts at 80 with length 50 is cut
  // to 20.
  std::erase_if(tones_, [at](const ToneEntry& e) { return e.start >= at; });
  for (ToneEntry& e : tones_) {
    if (e.start + e.length > at) e.length = at - e.start;
  }
}

void HeadlessPlatform::advance_to(Counts t) {
  while (!script_.empty() && script_.front().at <= t) {
    ScriptEvent event = std::move(script_.front());
    script_.pop_front();
    if (event.at > now_) move_clock(event.at);
    if (event.key) {
      arrived_.push_back(*event.key);
    } else if (sink_) {
      sink_(event.snap, now_, frame_);
    }
  }
  // Once the limit is reached, further calls stop again, even those that ask for no time.
  if (t > now_ || now_ >= limit_) move_clock(std::max(t, now_));
}

// The script is done when nothing more will arrive, its last wait has passed and the program
// has taken every key that came.
bool HeadlessPlatform::script_over() const { return script_.empty() && now_ >= script_end_ && arrived_.empty(); }

void HeadlessPlatform::arrive_due_keys() {
  while (!script_.empty() && script_.front().key && script_.front().at <= now_) {
    arrived_.push_back(*script_.front().key);
    script_.pop_front();
  }
}

void HeadlessPlatform::move_clock(Counts t) {
  if (t >= limit_) {
    // The clock rests at the limit, not at `t`. Since stop throws, the assignment below runs only
    // for times under the limit.
    now_ = std::max(now_, limit_);
    stop(3, "time limit of " + seconds_text(limit_) + " s reached");
  }
  now_ = t;
}

void HeadlessPlatform::stop(int status, std::string reason) {
  // Recorded before the throw, so last_stop still tells how the run ended after the exception is
  // caught.
  last_stop_ = Stop{status, reason};
  throw Stop{status, std::move(reason)};
}

// The other program holds the file in real time, which the virtual clock knows nothing of: the
// wait is made in real time, the clock and the script standing still meanwhile.
bool HeadlessPlatform::hold_for_update(const std::string&, const std::function<HoldTry()>& try_take,
                                       Counts notice_after, const std::function<void()>& notice) {
  constexpr auto retry_every = std::chrono::milliseconds(5);
  const auto start = std::chrono::steady_clock::now();
  const auto notice_at = start + std::chrono::milliseconds(ms_from_counts(notice_after));
  bool noticed = false;
  for (;;) {
    // The first try comes before any sleep, and a busy answer is retried without a time limit.
    switch (try_take()) {
      case HoldTry::taken: return true;
      case HoldTry::failed: return false;
      case HoldTry::busy: break;
    }
    if (!noticed && std::chrono::steady_clock::now() >= notice_at) {
      noticed = true;
      if (notice) notice();
    }
    std::this_thread::sleep_for(retry_every);
  }
}

}  // namespace platform
