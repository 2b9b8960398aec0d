// The program's entry and its opening screens: the title and the instructions.
#include <array>
#include <string_view>

#include "busjump/game.h"
#include "busjump/state.h"
#include "services/keyboard.h"
#include "services/numbers.h"
#include "services/screen.h"
#include "services/session.h"

namespace busjump {
namespace {

struct TitleLine {
  int row;
  std::string_view text;
};

constexpr std::array<TitleLine, 4> title_lines{{
    {2, "BUS-LEAPER"},
    {3, "A ONE-SCREEN STUNT RIDE"},
    {5, "Jump the buses, land clean"},
    {8, "Keys 4 and 6 set the throttle"},
}};

constexpr std::array<std::string_view, 8> instructions{
    "Keys for use are :",
    "",
    "4 = decrease throttle 1 notch",
    "6 = increase throttle 1 notch",
    "",
    "There are 9 buses.",
    "",
    "good luck!",
};

constexpr std::string_view press_any_key = "Press any key ....";
constexpr int title_prompt_row = 24;
constexpr int instructions_prompt_row = 25;

// Lines of odd length sit half a column right of centre: the half is rounded away from zero.
void print_centred(Game& game, const TitleLine& line) {
  services::locate(game.m, line.row, services::round_to_int(20 - static_cast<double>(line.text.size()) * 0.5));
  services::print_text(game.m, line.text, true);
}

// Any key ends the wait, extended keys included; the key itself is used for nothing.
void wait_for_any_key(Game& game) {
  while (services::poll_key(game.m).empty()) {
  }
}

}  // namespace

namespace {

int run_game(platform::Platform& host, const std::filesystem::path& folder, services::ProgramRunner* runner) {
  return services::run_program(
      host, folder,
      [](services::Machine& m) {
        Game game{m, {}};
        play(game);
      },
      runner);
}

}  // namespace

int busjump_main(platform::Platform& host, const std::filesystem::path& folder) {
  return run_game(host, folder, nullptr);
}

int run_busjump(platform::Platform& host, const std::filesystem::path& folder, services::ProgramRunner& runner) {
  return run_game(host, folder, &runner);
}

void play(Game& game) {
  start_up(game);
  build_sprites(game);
  ride(game);
}

void start_up(Game& game) {
  game.state.tone_frequency = idle_frequency;
  services::set_screen_mode(game.m, 1);
  services::clear_screen(game.m);

  for (const TitleLine& line : title_lines) print_centred(game, line);
  services::locate(game.m, title_prompt_row, 1);
  services::print_text(game.m, press_any_key);
  wait_for_any_key(game);

  services::clear_screen(game.m);
  for (std::string_view line : instructions) services::print_text(game.m, line, true);
  services::locate(game.m, instructions_prompt_row, 1);
  services::print_text(game.m, press_any_key);
  wait_for_any_key(game);

  services::clear_screen(game.m);
}

}  // namespace busjump
