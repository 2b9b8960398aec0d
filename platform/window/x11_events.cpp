#include "platform/window/x11_events.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <atomic>

namespace platform {

namespace {

class XlibEventWait final : public X11EventWait {
 public:
  XlibEventWait(Display* display, std::array<int, 2> wake) : display_(display), wake_(wake) {
    SDL_AddEventWatch(&XlibEventWait::pushed, this);
  }
  ~XlibEventWait() override {
    SDL_DelEventWatch(&XlibEventWait::pushed, this);
    close(wake_[0]);
    close(wake_[1]);
  }
  XlibEventWait(const XlibEventWait&) = delete;
  XlibEventWait& operator=(const XlibEventWait&) = delete;

  bool wait(int timeout_ms) override {
    // Xlib may have taken events off the connection already, while it sent a picture or read
    // a reply: they are no longer on the socket for the poll to see. Requests still in Xlib's
    // buffer go out first, as an answer to them may be what is waited for.
    if (XEventsQueued(display_, QueuedAfterFlush) > 0) return true;
    waiting_.store(true);
    // An event pushed before the flag was up has woken no one: it is in the queue already.
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) {
      waiting_.store(false);
      return true;
    }
    std::array<pollfd, 2> fds{{{ConnectionNumber(display_), POLLIN, 0}, {wake_[0], POLLIN, 0}}};
    // A signal ends the poll (-1) as an event would: SDL's pump turns SIGINT into a quit.
    const int ready = poll(fds.data(), fds.size(), timeout_ms);
    waiting_.store(false);
    if ((fds[1].revents & POLLIN) != 0) {
      std::array<char, 64> drained{};
      while (read(wake_[0], drained.data(), drained.size()) > 0) {
      }
    }
    return ready != 0;
  }

 private:
  // Called for every event added to SDL's queue, on the thread that adds it; the program's
  // own thread adds none while it sleeps here, so a call during the wait comes from another.
  static int SDLCALL pushed(void* self, SDL_Event*) {
    auto* wait = static_cast<XlibEventWait*>(self);
    if (wait->waiting_.load()) {
      const char byte = 1;
      // A full pipe already holds a wake.
      [[maybe_unused]] const auto written = write(wait->wake_[1], &byte, 1);
    }
    return 0;
  }

  Display* display_;
  std::array<int, 2> wake_;  // a pipe: a byte in it ends the poll
  std::atomic<bool> waiting_{false};
};

}  // namespace

std::unique_ptr<X11EventWait> X11EventWait::open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return nullptr;
  std::array<int, 2> wake{};
  if (pipe2(wake.data(), O_NONBLOCK | O_CLOEXEC) != 0) return nullptr;
  return std::make_unique<XlibEventWait>(info.info.x11.display, wake);
}

}  // namespace platform
