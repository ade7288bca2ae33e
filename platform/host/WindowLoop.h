#pragma once

#include <functional>

namespace host {

class InputRouter;
class WindowDisplay;

// The window's loop: takes the desktop's events, runs the main loop's work as it falls due,
// presents on the display's cadence when something asked for display, and otherwise sleeps
// (WindowWait) until an event, a post, a signal, the next deadline or the next frame slot. A
// present whose last showing the server has not finished reading waits for it the same way.
// On the manual clock the sleep moves the clock instead, a frame at most, so that tests see
// events and timers interleave as time passes. Runs until the window closes, `ending` holds
// (looked at each turn: whatever makes it hold wakes the main loop) or `maxSeconds` pass (0: no
// limit). Main thread.
void runWindowLoop(WindowDisplay& display,
                   InputRouter& router,
                   double maxSeconds,
                   const std::function<bool()>& ending);

}  // namespace host
