#include "platform/host/WindowWait.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <array>
#include <atomic>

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

// Where SDL's own wait stands in: a user event wakes it, one pending at a time, so a burst of
// posts costs one event. The hook may still run on another thread after the wait is gone, so it
// holds this, not the wait.
struct WindowWait::Waker {
  static constexpr Uint32 kNoType = static_cast<Uint32>(-1);
  Uint32 eventType = kNoType;
  std::atomic<bool> queued{false};

  void wake() {
    if (queued.exchange(true))
      return;
    SDL_Event e{};
    e.type = eventType;
    if (SDL_PushEvent(&e) != 1)
      queued = false;
  }
};

WindowWait::WindowWait(SDL_Window* window) {
  display_ = x11Display(window);
  wakeFd_ = base::RunLoop::main().wakeDescriptor();
  if (display_ && wakeFd_ >= 0) {
    connection_ = ConnectionNumber(display_);
    return;
  }
  display_ = nullptr;
  waker_ = std::make_shared<Waker>();
  waker_->eventType = SDL_RegisterEvents(1);
  if (waker_->eventType == Waker::kNoType)
    return;
  base::RunLoop::main().setWakeHook([waker = waker_] { waker->wake(); });
}

WindowWait::~WindowWait() {
  if (waker_)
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
  std::array<pollfd, 2> fds{{{connection_, POLLIN, 0}, {wakeFd_, POLLIN, 0}}};
  if (::poll(fds.data(), fds.size(), ms) <= 0)
    return false;  // the timeout, or a signal: the loop looks at both
  // A closed or broken connection is SDL's to find and tell.
  if (fds[0].revents != 0)
    readable_ = true;
  if (fds[1].revents != 0)
    base::RunLoop::main().takeWakeup();
  return false;
}

bool WindowWait::take(const SDL_Event& event) {
  if (!waker_ || waker_->eventType == Waker::kNoType || event.type != waker_->eventType)
    return false;
  waker_->queued = false;
  return true;
}

bool WindowWait::wokenThroughDescriptor() const {
  return display_ != nullptr;
}

}  // namespace host
