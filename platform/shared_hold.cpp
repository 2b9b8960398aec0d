#include "platform/platform.h"

namespace platform {
namespace {

// Short enough that a game rarely waits much longer than the holder's update.
constexpr Counts retry_every = counts_from_ms(5);

}  // namespace

bool Platform::hold_for_update(const std::string& name, const std::function<HoldTry()>& try_take, Counts notice_after,
                               const std::function<void()>& notice) {
  return wait_for_hold(*this, name, try_take, notice_after, notice, [this](Counts deadline) { sleep_until(deadline); });
}

bool wait_for_hold(Platform& platform, const std::string& name, const std::function<HoldTry()>& try_take,
                   Counts notice_after, const std::function<void()>& notice,
                   const std::function<void(Counts deadline)>& pause) {
  const Counts start = platform.now();
  bool noticed = false;
  for (;;) {
    switch (try_take()) {
      case HoldTry::taken: return true;
      case HoldTry::failed: return false;
      case HoldTry::busy: break;
    }
    if (!noticed && platform.now() - start >= notice_after) {
      noticed = true;
      if (notice) notice();
    }
    // Keys pressed while the program waits are not the program's, but Esc ends the wait.
    while (const auto key = platform.take_key()) {
      if (*key == KeyEvent::character(give_up_key)) {
        throw Stop{0, "the wait for " + name + " was given up"};
      }
    }
    pause(platform.now() + retry_every);
  }
}

}  // namespace platform
