#pragma once

#include "platform/ui/FrameSource.h"

namespace ui {

// Frames paced by the clock alone: each running display link ticks on a timer of its own at the
// interval, and nothing else marks a frame. What the process starts with (at sixty a second)
// and what tests run under, where the manual clock moves them.
class ClockFrames final : public FrameSource {
 public:
  // An interval that is not a positive finite number means kDefaultFrameInterval.
  explicit ClockFrames(double interval = kDefaultFrameInterval);

  double frameInterval() const override { return interval_; }
  bool ticksLinks() const override { return false; }

 private:
  const double interval_;
};

}  // namespace ui
