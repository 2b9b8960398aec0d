#include "platform/window/x11_events.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <vector>

namespace platform {

namespace {

class XlibEventWait final : public X11EventWait {
 public:
  XlibEventWait(Display* display, std::array<int, 2> wake) : display_(display), wake_(wake) {
    // Setting a filter discards SDL's queue: what it holds is taken out first and put back.
    std::vector<SDL_Event> queued;
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) queued.push_back(event);
    SDL_SetEventFilter(&XlibEventWait::pushed, this);
    if (!queued.empty()) SDL_PeepEvents(queued.data(), static_cast<int>(queued.size()), SDL_ADDEVENT, 0, 0);
  }
  ~XlibEventWait() override {
    SDL_SetEventFilter(nullptr, nullptr);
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
    // An event another thread queued before this point has its wake in the pipe, or is here.
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) return true;
    std::array<pollfd, 2> fds{{{ConnectionNumber(display_), POLLIN, 0}, {wake_[0], POLLIN, 0}}};
    // A signal ends the poll (-1) as an event would: SDL's pump turns SIGINT into a quit.
    const int ready = poll(fds.data(), fds.size(), timeout_ms);
    if ((fds[1].revents & POLLIN) != 0) {
      std::array<char, 64> drained{};
      while (read(wake_[0], drained.data(), drained.size()) > 0) {
      }
    }
    return ready != 0;
  }

 private:
  // Called for every event pushed into SDL's queue, on the thread that pushes it, before SDL
  // queues it. One from another thread is queued here and only then is the wait woken, so the
  // woken wait finds it; SDL is told to drop it, as it is in the queue already.
  static int SDLCALL pushed(void* self, SDL_Event* event) {
    auto* wait = static_cast<XlibEventWait*>(self);
    if (SDL_ThreadID() == wait->thread_) return 1;
    if (SDL_PeepEvents(event, 1, SDL_ADDEVENT, 0, 0) == 1) {
      const char byte = 1;
      // A full pipe already holds a wake.
      [[maybe_unused]] const auto written = write(wait->wake_[1], &byte, 1);
    }
    return 0;
  }

  Display* display_;
  std::array<int, 2> wake_;               // a pipe: a byte in it ends the poll
  SDL_threadID thread_ = SDL_ThreadID();  // the program's, which waits here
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
