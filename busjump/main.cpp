// busjump: the motorcycle game in a window of its own.
#include <exception>
#include <iostream>

#include "busjump/game.h"
#include "platform/sdl_platform.h"

int main() {
  try {
    platform::SdlPlatform platform("Bus-Leaper");
    return busjump::busjump_main(platform);
  } catch (const std::exception& e) {
    std::cerr << "busjump: " << e.what() << '\n';
    return 1;
  }
}
