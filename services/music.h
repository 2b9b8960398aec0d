#pragma once
// The music notation played on the speaker: notes, lengths, tempo, octaves and the foreground
// and background modes.
#include <string_view>

#include "services/machine.h"

namespace services {

void play_music(Machine& m, std::string_view text);

}  // namespace services
