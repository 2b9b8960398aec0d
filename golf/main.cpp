// minigolf in a window.
#include <cstdio>
#include <exception>

#include "golf/flow.h"
#include "platform/sdl_platform.h"
#include "services/session.h"

int main() {
  services::set_program_name("minigolf");
  try {
    platform::SdlPlatform platform("Minigolf");
    return golf::minigolf_main(platform);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "minigolf: %s\n", e.what());
    return 1;
  }
}
