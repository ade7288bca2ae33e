#include "platform/host/WindowWait.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/base/RunLoop.h"

namespace host {

namespace {
// SDL's upkeep on its pump is once in 30 s at its most frequent (the screen saver's reset).
constexpr double kLongestWithoutPump = 1.0;

_XDisplay* x11Display(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return nullptr;
  return info.info.x11.display;
}
}  // namespace

// One wakeup is pending at a time: a burst of posts costs one write (or one event). The hook
// may still run on another thread after the wait is gone, so it holds this, not the wait.
struct WindowWait::Waker {
  static constexpr Uint32 kNoType = static_cast<Uint32>(-1);
  int eventFd = -1;
  Uint32 eventType = kNoType;
  std::atomic<bool> queued{false};

  ~Waker() {
    if (eventFd >= 0)
      ::close(eventFd);
  }
  void wake() {
    if (queued.exchange(true))
      return;
    if (eventFd >= 0) {
      const uint64_t one = 1;
      // Only a full counter refuses, and then a wakeup is pending anyway.
      [[maybe_unused]] const ssize_t n = ::write(eventFd, &one, sizeof one);
      return;
    }
    SDL_Event e{};
    e.type = eventType;
    if (SDL_PushEvent(&e) != 1)
      queued = false;
  }
  // Lets the next post wake the loop again: whatever came before is run by the turn that
  // follows.
  void taken() {
    queued = false;
    if (eventFd >= 0) {
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t n = ::read(eventFd, &count, sizeof count);
    }
  }
};

WindowWait::WindowWait(SDL_Window* window) : waker_(std::make_shared<Waker>()) {
  display_ = x11Display(window);
  if (display_) {
    waker_->eventFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    connection_ = ConnectionNumber(display_);
  }
  if (waker_->eventFd < 0) {
    display_ = nullptr;
    waker_->eventType = SDL_RegisterEvents(1);
    if (waker_->eventType == Waker::kNoType)
      return;
  }
  base::RunLoop::main().setWakeHook([waker = waker_] { waker->wake(); });
}

WindowWait::~WindowWait() {
  base::RunLoop::main().setWakeHook(nullptr);
}

bool WindowWait::desktopMayHaveEvents(double now) {
  if (!display_)
    return true;
  const bool may = readable_ || now - lastPump_ >= kLongestWithoutPump ||
                   // Read already, while the loop waited for a reply (a present's sync).
                   XEventsQueued(display_, QueuedAlready) > 0 ||
                   // Queued by SDL itself (a window event for a size the app set).
                   SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
  if (may) {
    readable_ = false;
    lastPump_ = now;
  }
  return may;
}

bool WindowWait::wait(int ms, SDL_Event& event) {
  if (!display_)
    return SDL_WaitEventTimeout(&event, ms) == 1;
  // Sends what the loop asked of the server, and takes in events that waiting for a reply
  // (a present's sync) read from the connection already: those would not wake the poll.
  if (XPending(display_) > 0) {
    readable_ = true;
    return false;
  }
  std::array<pollfd, 2> fds{{{connection_, POLLIN, 0}, {waker_->eventFd, POLLIN, 0}}};
  if (::poll(fds.data(), fds.size(), ms) <= 0)
    return false;  // the timeout, or a signal: the loop looks at both
  // A closed or broken connection is SDL's to find and tell.
  if (fds[0].revents != 0)
    readable_ = true;
  if (fds[1].revents != 0)
    waker_->taken();
  return false;
}

bool WindowWait::take(const SDL_Event& event) {
  if (waker_->eventType == Waker::kNoType || event.type != waker_->eventType)
    return false;
  waker_->queued = false;
  return true;
}

}  // namespace host
