// busjump in a browser tab.
#include <cstdio>
#include <exception>

#include "busjump/game.h"
#include "platform/web/web_platform.h"

int main() {
  // Kept for the page's life: its test hook still shows the last picture after the game ends.
  static platform::WebPlatform page;
  int status = 1;
  try {
    status = busjump::busjump_main(page);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "busjump: %s\n", e.what());
  }
  page.ended();
  return status;
}
