#pragma once

#include <SDL.h>

#include <memory>

struct _XDisplay;

namespace host {

// What the window's loop sleeps on between its turns: the desktop's events, work posted to the
// main loop from another thread (its wake hook) and a timeout.
//
// On X11 it polls the window's X connection and the main loop's wake descriptor. A post from
// another thread then costs one write, not an event sent through the X server and read back, a
// signal's handler wakes it by the same write, and a turn of the loop that the desktop sent
// nothing for asks neither SDL nor the X connection anything: most turns, live, are a camera
// picture, a comment or a timer. Elsewhere (another video driver) SDL's own wait does the same
// with a user event as the wakeup; a signal's handler cannot push one, so the loop's sleep there
// stays short.
class WindowWait {
 public:
  // Installs the main loop's wake hook until destroyed.
  explicit WindowWait(SDL_Window* window);
  ~WindowWait();
  WindowWait(const WindowWait&) = delete;
  WindowWait& operator=(const WindowWait&) = delete;

  // Whether SDL may have events to give now. Once a second the answer is yes whatever the
  // connection says, so that SDL's own upkeep on its pump (keeping a screen saver off) still
  // runs.
  bool desktopMayHaveEvents(double now);
  // Sleeps at most `ms` milliseconds, or until the desktop or another thread has something.
  // With SDL's own wait, the event that ended it lands in `event` (answer true).
  bool wait(int ms, SDL_Event& event);
  // Whether `event` is the fallback's wakeup; taking it lets the next post send another.
  bool take(const SDL_Event& event);
  // Whether a write to the main loop's wake descriptor ends the wait (not SDL's own wait).
  bool wokenThroughDescriptor() const;

 private:
  struct Waker;
  std::shared_ptr<Waker> waker_;  // SDL's own wait only
  _XDisplay* display_ = nullptr;
  int connection_ = -1;
  int wakeFd_ = -1;
  bool readable_ = true;
  double lastPump_ = -1;
};

}  // namespace host
