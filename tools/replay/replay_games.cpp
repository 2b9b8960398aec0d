// The games the replay tool can run, by the names of their programs.
#include "tools/replay/replay_games.h"

#include "busjump/game.h"
#include "golf/flow.h"

namespace tools {

GameEntry game_by_name(std::string_view name) {
  if (name == "minigolf") return &golf::minigolf_main;
  if (name == "busjump") return &busjump::busjump_main;
  return nullptr;
}

}  // namespace tools
