#pragma once
// Inside the service layer only: the speaker's timeline shared by tones and music. Entries are
// laid end to end in sub-ticks; `tone_end` is where the last one stops sounding.
#include "services/machine.h"

namespace services::timeline {

enum class Mode { foreground, background };

// Adds an entry of `subticks` (> 0) at the end of the timeline; `frequency` 0 is a rest. In the
// foreground the call waits until the entry starts; in the background it waits only while the
// queue is full.
void queue_tone(Machine& m, int frequency, int subticks, Mode mode);
// Silent time at the end of the timeline with no entry of its own.
void leave_gap(Machine& m, int subticks);
// Stops whatever sounds now and drops everything queued.
void stop(Machine& m);

}  // namespace services::timeline
