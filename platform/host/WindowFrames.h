#pragma once

#include "platform/ui/FrameSource.h"

namespace host {

// The window's frames, installed while the window's loop runs: the loop shows a frame at most
// once an interval (its pacer's), and at each one it shows, just before drawing it, everything
// that moves moves to it (frame()), as at a display's refresh. Display links keep no timers
// meanwhile, so nothing wakes the loop between the frames to move what is not shown. Main
// thread only, as every frame source.
class WindowFrames final : public ui::FrameSource {
 public:
  explicit WindowFrames(double interval);

  double frameInterval() const override { return interval_; }
  bool ticksLinks() const override { return true; }

  // Whether something moves and waits for the next frame.
  bool wanted() const;
  // The frame about to be drawn: every running display link ticks once.
  void frame();

 private:
  const double interval_;
};

}  // namespace host
