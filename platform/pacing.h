#pragma once
// The picture pacing, the adapter's blink and the program's clock of a back end that shows its
// pictures on a real display (the window, the page). Knows no host: it is given the time, in
// nanoseconds since the back end's epoch on the host's clock, and says when to draw, when to
// wake and whether the blinking cursor and text show.
//
// At most one picture is shown in each display frame (counted from the epoch), so a sleep that
// ends before the next picture could show anything new may return at once: the program's clock
// then runs ahead of the host's, never past the end of the display frame under way.
#include <chrono>
#include <optional>

#include "platform/time.h"

namespace platform {

using PaceTime = std::chrono::nanoseconds;

// The adapter blinks text and the cursor every 16 frames of its 60 Hz picture.
inline constexpr PaceTime blink_half_period = std::chrono::microseconds(266667);
// The display frame a back end assumes when it cannot ask the display.
inline constexpr PaceTime default_refresh_period = PaceTime(1000000000 / 60);

// Whole counts reached at `t` (rounded down, so a deadline reached reads as reached); 0 before
// the epoch.
Counts counts_at(PaceTime t);
// The time at which count `c` is reached (rounded up to the next nanosecond).
PaceTime time_at(Counts c);

class Pacer {
 public:
  explicit Pacer(PaceTime refresh_period = default_refresh_period);

  void set_refresh_period(PaceTime period) { refresh_period_ = period; }
  PaceTime refresh_period() const { return refresh_period_; }

  // The display frame under way at `t` began at frame_start(t) and ends at frame_end(t).
  PaceTime frame_start(PaceTime t) const;
  PaceTime frame_end(PaceTime t) const { return frame_start(t) + refresh_period_; }

  // The program handed over a new picture; `blinks` if it holds the cursor or blinking text.
  void new_picture(bool blinks);
  // What is shown has to be drawn again (the window was uncovered, a prompt after an error).
  void mark_dirty() { dirty_ = true; }
  bool has_picture() const { return have_picture_; }
  bool dirty() const { return dirty_; }

  bool blink_on(PaceTime t) const;
  // Whether what the display shows is out of date at `t`: a new picture, or the blink flipped.
  bool needs_draw(PaceTime t);
  // Whether a picture should be drawn at `t`: it is out of date and the display frame after
  // the last picture has begun.
  bool due(PaceTime t) { return needs_draw(t) && t >= frame_end(last_draw_); }
  // A picture was drawn at `t`, its blink in the phase of `t`; `counts` if it takes the
  // display frame (the black before the program's first picture does not).
  void drawn(PaceTime t, bool counts = true);
  bool drawn_blink() const { return drawn_blink_; }
  PaceTime last_draw() const { return last_draw_; }
  // The time of the next picture to show after `t`, if one is waiting or a blink is due.
  std::optional<PaceTime> next_draw(PaceTime t) const;
  // The next flip of the blink after `t`, if the picture blinks.
  std::optional<PaceTime> next_blink(PaceTime t) const;

  // The program's clock at host time `t`: the host's, or ahead of it where a sleep ran ahead.
  Counts game_now(PaceTime t) const;
  // Whether a sleep until `deadline` may end at once, the program's clock moved on to it (and
  // if so moves it): the deadline falls in the display frame under way at `t`, so nothing would
  // be shown before it; or a key waits (`key_waiting`) and the clock stays within a frame of
  // the host's, so the program takes it at once.
  bool run_ahead_to(Counts deadline, PaceTime t, bool key_waiting);
  // When a sleep until `deadline` should wake: the start of the display frame in which it
  // falls, from which it runs ahead.
  PaceTime wake_for(Counts deadline) const { return frame_start(time_at(deadline) - PaceTime(1)); }
  // The time until which a wait at `t` for `deadline` (if any) sleeps: the earlier of the next
  // picture due and the frame of the deadline; none if neither comes.
  std::optional<PaceTime> wake_at(PaceTime t, std::optional<Counts> deadline) const;

 private:
  PaceTime refresh_period_;
  PaceTime last_draw_;
  Counts game_clock_ = 0;  // where sleeps have run the program's clock ahead of the host's
  bool have_picture_ = false;
  bool blinks_ = false;
  bool dirty_ = false;
  bool drawn_blink_ = true;
};

// Tells a poll loop that can change nothing without a key from one that animates. A program
// that polls for a key and finds none again and again, reading neither the clock nor anything
// else that changes, handing over no new picture and no tone between two polls, will do the
// same at every poll until a key arrives: its back end may then wait for the key itself instead
// of looking again and again.
class PollWatch {
 public:
  // The program read the clock or the time of day, slept, or gave a picture or a tone.
  void acted() { acted_ = true; }
  // A poll found no key; true if the program has done nothing since the last one, so that the
  // back end may wait for a key with no time-out.
  bool idle_poll() {
    const bool still = !acted_ && polled_;
    acted_ = false;
    polled_ = true;
    return still;
  }

 private:
  bool acted_ = false;
  bool polled_ = false;
};

}  // namespace platform
