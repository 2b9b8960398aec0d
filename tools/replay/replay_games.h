#pragma once
// The games the replay tool can run, by name.
#include <string_view>

#include "tools/replay/replay_core.h"

namespace tools {

// "minigolf" or "busjump"; nullptr for another name.
GameEntry game_by_name(std::string_view name);

}  // namespace tools
