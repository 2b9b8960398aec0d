#pragma once
// The one interface between the emulated machine and the host: frames out, keys in, one clock
// with sleep, tone scheduling and the time of day. The services and games see only this.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/frame.h"
#include "platform/keys.h"
#include "platform/shared_file.h"
#include "platform/time.h"

namespace platform {

// One entry of the speaker's timeline: the speaker sounds `frequency` Hz (0 = silence) from
// `start` for `length` counts. Entries arrive already timed and never overlap.
struct ToneEntry {
  Counts start = 0;
  Counts length = 0;
  int frequency = 0;
  friend bool operator==(const ToneEntry&, const ToneEntry&) = default;
};

// Thrown by a back end to end the program from wherever it waits: the window was closed, a
// script ran out of keys or its time limit passed. `status` is the program's exit status.
struct Stop {
  int status = 0;
  std::string reason;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // The monotonic clock, in timer counts since the program started.
  virtual Counts now() = 0;
  // The local time of day.
  virtual TimeOfDay time_of_day() = 0;

  // Hands over the picture as drawn so far; the back end shows the newest one it was given.
  virtual void present(const Frame& frame) = 0;

  // The next key that has arrived by now, if any.
  virtual std::optional<KeyEvent> take_key() = 0;

  // Sleeps until `deadline`; keys keep arriving meanwhile.
  virtual void sleep_until(Counts deadline) = 0;
  // Sleeps until a key has arrived (the program waits for the player).
  virtual void wait_for_key() = 0;
  // A poll found no key: yields until the next event or a short tick, never spinning.
  virtual void idle() = 0;

  // Adds an entry to the speaker's timeline.
  virtual void start_tone(const ToneEntry& entry) = 0;
  // Silences the speaker from `at` on and drops every entry that would start later.
  virtual void stop_tones(Counts at) = 0;

  // After a fatal error: keeps the picture shown until a key is pressed or the window closed.
  virtual void hold_after_error() = 0;

  // Called once a closed or renamed file is on the disk: a back end whose files live in a store
  // of its own (a browser's) puts them there, and returns only when they are, false if it cannot.
  virtual bool make_files_durable() { return true; }

  // What the program learns from file `name` (as the program names it) by `ask`. A file another
  // program may change meanwhile is a part of the run's course as much as a key is: a journal
  // keeps the answer, and a replay gets it from there instead of asking.
  virtual SharedAnswer ask_file(SharedQuery query, const std::string& name, const std::function<SharedAnswer()>& ask) {
    (void)query;
    (void)name;
    return ask();
  }

  // Takes the hold on updating shared file `name`: `try_take` is tried again and again, the
  // picture kept shown and the wait made through this back end's clock; `notice` is called once
  // when the wait has lasted `notice_after`. The player gives up the wait with Esc, which ends
  // the program as a closed window does (a Stop). False when `try_take` failed.
  virtual bool hold_for_update(const std::string& name, const std::function<HoldTry()>& try_take, Counts notice_after,
                               const std::function<void()>& notice);
  // The hold taken by hold_for_update is let go: the update of `name` is whole.
  virtual void update_ended(const std::string& name) { (void)name; }
  // A new text of `size` bytes and checksum `crc` is about to take the place of `name`.
  virtual void replacing(const std::string& name, std::uint64_t size, std::uint32_t crc) {
    (void)name;
    (void)size;
    (void)crc;
  }
};

// The wait of Platform::hold_for_update, each pause between tries made by `pause` (the
// platform's own sleep by default) until the deadline it is given.
bool wait_for_hold(Platform& platform, const std::string& name, const std::function<HoldTry()>& try_take,
                   Counts notice_after, const std::function<void()>& notice,
                   const std::function<void(Counts deadline)>& pause);

}  // namespace platform
