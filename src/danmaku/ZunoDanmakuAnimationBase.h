#pragma once

#include <cstdint>
#include <limits>

#include "platform/gfx/Geometry.h"

class ZunoDanmakuLabel;

// How the comments of one display mode enter the overlay, move, and how long they hold their
// lane. Implementations are stateless singletons; the label holds one without owning it and
// forwards to it. `canvasRect` is the overlay's bounds; `offset` the vertical place the
// overlay chose (see ZunoDanmakuCanvasView). The lane's durations need only the label's size,
// so the overlay can find a lane before it makes a label.
class ZunoDanmakuAnimationBase {
 public:
  virtual ~ZunoDanmakuAnimationBase() = default;
  // Seconds for which the label's lane stays taken.
  virtual double blockTunnelDuration(const gfx::Size& labelSize,
                                     const gfx::Rect& canvasRect) const = 0;
  // Seconds after its start at which the label's leading edge reaches the far end of its lane,
  // and at which the whole label has left it. A label that does not move never reaches the far
  // end, so it can never catch the label before it in its lane.
  virtual double laneReachDuration(const gfx::Size& /*labelSize*/,
                                   const gfx::Rect& /*canvasRect*/) const {
    return std::numeric_limits<double>::infinity();
  }
  virtual double laneLeaveDuration(const gfx::Size& /*labelSize*/,
                                   const gfx::Rect& /*canvasRect*/) const {
    return 0;
  }
  // Puts the label where it starts (outside any animation).
  virtual void prepareDanmakuAnimation(ZunoDanmakuLabel& label,
                                       const gfx::Rect& canvasRect,
                                       int64_t offset) const = 0;
  // Sets the label's end state; the overlay calls it inside one animation per frame.
  virtual void doDanmakuAnimation(ZunoDanmakuLabel& label,
                                  const gfx::Rect& canvasRect,
                                  int64_t offset) const = 0;
};
