#pragma once
// The PC speaker: tones that wait for each other, and the beep.
#include <string_view>

#include "services/machine.h"

namespace services {

// `frequency` Hz (37-32767) for `ticks` clock ticks (18.2 a second, may be fractional).
void play_tone(Machine& m, int frequency, double ticks);
// The short beep of the bell character and the line editor's warning.
void beep(Machine& m);

}  // namespace services
