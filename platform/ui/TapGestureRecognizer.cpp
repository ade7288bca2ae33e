/*
 * Recognizes a tap. The first touch's start point is recorded, and moving it more than 10 points
 * away fails the gesture. Lifting it while the gesture is still possible succeeds once its tap
 * count reaches the required number.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>

namespace ui {

void TapGestureRecognizer::touchesBegan(const Touches& touches, const Event&) {
  setDiscrete(true);
  if (!touches.empty())
    start_ = touches.front()->locationInView(nullptr);
}

void TapGestureRecognizer::touchesMoved(const Touches& touches, const Event&) {
  if (touches.empty())
    return;
  const gfx::Point p = touches.front()->locationInView(nullptr);
  if (std::hypot(p.x - start_.x, p.y - start_.y) > kAllowableMovement)
    fail();
}

void TapGestureRecognizer::touchesEnded(const Touches& touches, const Event&) {
  if (state() != GestureState::Possible || touches.empty())
    return;
  if (touches.front()->tapCount() >= tapsRequired_)
    setState(kGestureRecognized);
  else
    fail();
}

}  // namespace ui
