/*
 * Keeps tones in start order by trimming the list's tail before each append.
 */
#include "platform/tone_timeline.h"

#include <algorithm>

namespace platform {

void ToneTimeline::add(const ToneEntry& entry) {
  if (entry.length <= 0) return;
  stop(entry.start);
  entries_.push_back(entry);
}

void ToneTimeline::stop(Counts at) {
  while (!entries_.empty() && entries_.back().start >= at) entries_.pop_back();
  if (!entries_.empty()) {
    ToneEntry& last = entries_.back();
    // The min keeps a gap from lengthening an ended tone: start 100, length 50, `at` 200 stays 50.
    last.length = std::min(last.length, at - last.start);
  }
}

void ToneTimeline::prune(Counts before) {
  // Ends rise with starts, so the first match bounds the erased run.
  const auto ended = std::find_if(entries_.begin(), entries_.end(),
                                  [before](const ToneEntry& e) { return e.start + e.length >= before; });
  entries_.erase(entries_.begin(), ended);
}

}  // namespace platform
