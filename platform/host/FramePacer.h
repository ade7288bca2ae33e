#pragma once

namespace host {

// When the window presents, and how long its loop may sleep. A present happens when something
// asked for display or display links wait for a frame, at most once a frame of the display's
// cadence: at once when the last one was at least a frame ago, else at the next frame slot.
// While a camera's pictures come, a frame without a new one waits half a frame longer: each
// picture then makes its own frame and takes the animations along, rather than frames of their
// own falling between the pictures. The loop sleeps until the earliest of the run loop's next
// deadline and, while something waits to be shown, that slot; with nothing due it sleeps on,
// so an idle window costs nothing. While pictures come, timed work due before the next one waits
// for it (two frames at most), whose arrival ends the sleep: it runs in that picture's turn.
// Times are monotonic seconds given by the caller: the pacing runs the same on the manual clock,
// without a display.
class FramePacer {
 public:
  static constexpr double kDefaultFrameInterval = 1.0 / 60;

  struct Step {
    bool present = false;  // present now, then ask again
    double sleep = 0;      // else sleep this long at most (an event may end it sooner)
  };
  // What waits for the next frame.
  struct Wants {
    bool display = false;  // something asked to be drawn
    bool picture = false;  // a camera's new picture is among it
    bool ticking = false;  // display links wait to be ticked
  };

  // `frameInterval`: the display's refresh period; a non-positive one means 60 a second.
  explicit FramePacer(double frameInterval = kDefaultFrameInterval);

  // What to do at `now`: `nextDeadline` is the run loop's earliest timed work (infinity for
  // none), `wants` what waits for a frame, `longest` the most the caller will sleep in one go
  // (to look for what cannot wake it, such as a signal).
  Step next(double now, double nextDeadline, const Wants& wants, double longest) const;
  // A present was made at `now`, with a new picture or not.
  void presented(double now, bool picture = false);

  double frameInterval() const { return frameInterval_; }

 private:
  double frameInterval_;
  double lastPresent_;
  double lastPicture_;
  double pictureInterval_;
};

}  // namespace host
