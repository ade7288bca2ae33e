#pragma once

namespace host {

// When the window presents, and how long its loop may sleep. A present happens only when
// something asked for display, at most once a frame of the display's cadence: at once when the
// last one was at least a frame ago, else at the next frame slot. The loop sleeps until the
// earliest of the run loop's next deadline and, while something waits to be shown, that slot;
// with nothing due it sleeps on, so an idle window costs nothing. Times are monotonic seconds
// given by the caller: the pacing runs the same on the manual clock, without a display.
class FramePacer {
 public:
  static constexpr double kDefaultFrameInterval = 1.0 / 60;

  struct Step {
    bool present = false;  // present now, then ask again
    double sleep = 0;      // else sleep this long at most (an event may end it sooner)
  };

  // `frameInterval`: the display's refresh period; a non-positive one means 60 a second.
  explicit FramePacer(double frameInterval = kDefaultFrameInterval);

  // What to do at `now`: `nextDeadline` is the run loop's earliest timed work (infinity for
  // none), `needsDisplay` whether anything asked to be drawn, `longest` the most the caller
  // will sleep in one go (to look for what cannot wake it, such as a signal).
  Step next(double now, double nextDeadline, bool needsDisplay, double longest) const;
  // A present was made at `now`.
  void presented(double now) { lastPresent_ = now; }

  double frameInterval() const { return frameInterval_; }

 private:
  double frameInterval_;
  double lastPresent_;
};

}  // namespace host
