#pragma once
// The speaker's entries still to be played, kept by a back end that renders sound behind the
// program's clock.
#include <span>
#include <vector>

#include "platform/platform.h"

namespace platform {

// The entries in start order, never overlapping.
class ToneTimeline {
 public:
  // A new entry cuts short any entry still sounding at its start.
  void add(const ToneEntry& entry);
  // Silence from `at` on: an entry sounding then ends at `at`, later ones are dropped.
  void stop(Counts at);
  // Forgets the entries that ended before `before`.
  void prune(Counts before);
  std::span<const ToneEntry> entries() const { return entries_; }

 private:
  std::vector<ToneEntry> entries_;
};

}  // namespace platform
