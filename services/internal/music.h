#pragma once
// Inside the service layer only: the music state, back to its start values when the speaker is.
#include "services/machine.h"

namespace services::machine {

void reset_music(Machine& m);

}  // namespace services::machine
