/*
 * Moves a replayed game onto a live back end with its clock, sounding tones and picture carried
 * over, and tells whether an update's new text already stands in its file.
 */
#include "platform/journal/resumed_run.h"

#include <algorithm>
#include <stdexcept>

#include "platform/crc32.h"

namespace platform {

bool in_place(const std::filesystem::path& folder, const journal::Record& replacing) {
  const auto found = journal::find_in(folder, replacing.name);
  if (!found) return false;
  try {
    const std::string bytes = journal::read_file(*found);
    return bytes.size() == replacing.size && crc32(bytes) == replacing.crc;
  } catch (const std::runtime_error&) {
    return false;
  }
}

void ResumedRun::hand_over(std::optional<std::size_t> cut_at) {
  live_ = open_live_(cut_at);
  const Counts reached = headless_.now();
  // With the replay at 9000 and the live clock at 200, the offset is 8800, so program time goes on
  // from 9000.
  const Counts offset = reached - live_.host->now();
  recorder_.emplace(*live_.host, *live_.writer, shared_,
                    RecordingStart{offset, replayer_.empty_polls_owed(), replayer_.updating()});
  for (const ToneEntry& tone : headless_.tones()) {
    const Counts end = tone.start + tone.length;
    if (end <= reached) continue;
    // A tone from 8900 to 9200, reached at 9000, sounds for its last 200 only.
    const Counts start = std::max(tone.start, reached);
    live_.host->start_tone({start - offset, end - start, tone.frequency});
  }
  recorder_->present(headless_.last_frame());
}

}  // namespace platform
