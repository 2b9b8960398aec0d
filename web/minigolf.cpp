// minigolf in a browser tab. The page has loaded the stored hall of fame and the site's hole
// files into the current folder before this starts.
#include <cstdio>
#include <exception>

#include "golf/flow.h"
#include "platform/web/web_platform.h"

int main() {
  // Kept for the page's life: its test hook still shows the last picture after the game ends.
  static platform::WebPlatform page;
  int status = 1;
  try {
    status = golf::minigolf_main(page);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "minigolf: %s\n", e.what());
  }
  page.ended();
  return status;
}
