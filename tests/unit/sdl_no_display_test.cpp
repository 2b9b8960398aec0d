// The games on a host with no display: they say why there is no window and end, instead of
// running on unseen.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/sdl_child.h"
#include "support/sdl_recording.h"
#include "support/test_support.h"

namespace {

TEST(SdlNoDisplay, EachGameSaysWhyThereIsNoWindowAndEnds) {
  struct Case {
    const char* binary;
    const char* name;
  };
  for (const Case c : {Case{MINIGOLF_BINARY, "minigolf"}, Case{BUSJUMP_BINARY, "busjump"}}) {
    SCOPED_TRACE(c.name);
    test_support::ScratchDir home;
    // As a player's terminal with no display has it: no display variables, and no driver asked
    // for; and no session's runtime folder, so the Wayland library has nowhere to look either.
    const auto env = sdl_test::environment(
        {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER", "HOME"},
        {"HOME=" + home.path().string()});
    sdl_test::Child game({c.binary}, env, STDERR_FILENO);
    ASSERT_TRUE(game.started());
    const auto give_up = std::chrono::steady_clock::now() + sdl_test::generous_wait;
    game.read_until("", give_up);
    const auto status = game.exit_status(give_up);
    ASSERT_TRUE(status.has_value()) << "still running with no window; standard error: " << game.output();
    EXPECT_EQ(*status, 1);
    const std::string said =
        std::string(c.name) + ": cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are not set)\n";
    EXPECT_EQ(game.output(), said) << "only the game's own line";
  }
}

}  // namespace
