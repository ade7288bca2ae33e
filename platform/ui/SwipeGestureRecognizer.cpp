/*
 * Records where and when the first touch begins. On each move it fails once the time limit has
 * passed; otherwise it checks each allowed direction and recognizes the first one that the travel
 * satisfies. Lifting the finger before recognition fails the gesture.
 */
#include "platform/ui/SwipeGestureRecognizer.h"

#include <cmath>

namespace ui {

void SwipeGestureRecognizer::touchesBegan(const Touches& touches, const Event& event) {
  setDiscrete(true);
  if (!touches.empty())
    start_ = touches.front()->locationInView(nullptr);
  startTime_ = event.timestamp;
}

void SwipeGestureRecognizer::touchesMoved(const Touches& touches, const Event& event) {
  if (state() != GestureState::Possible || touches.empty())
    return;
  // The time limit is checked only on moves.
  if (event.timestamp - startTime_ > kMaximumDuration) {
    fail();
    return;
  }
  // Only the first touch counts.
  const gfx::Point p = touches.front()->locationInView(nullptr);
  const double dx = p.x - start_.x, dy = p.y - start_.y;
  auto along = [&](uint32_t dir) {
    switch (dir) {
      case SwipeDirectionRight:
        return dx;
      case SwipeDirectionLeft:
        return -dx;
      case SwipeDirectionUp:
        return -dy;
      default:
        return dy;
    }
  };
  for (uint32_t dir :
       {SwipeDirectionRight, SwipeDirectionLeft, SwipeDirectionUp, SwipeDirectionDown}) {
    if (!(direction_ & dir))
      continue;
    const bool horizontal = dir == SwipeDirectionRight || dir == SwipeDirectionLeft;
    const double across = std::abs(horizontal ? dy : dx);
    // Example for Right: dx 60 and dy 20 give along 60 (at least 50) and across 20 (under 30), so
    // it is recognized. With dy 35 this direction does not pass and the gesture stays possible.
    if (along(dir) >= kMinimumDistance && across < along(dir) / 2) {
      setState(kGestureRecognized);
      return;
    }
  }
}

void SwipeGestureRecognizer::touchesEnded(const Touches&, const Event&) {
  // A swipe that has not yet passed when the finger lifts fails rather than staying possible.
  if (state() == GestureState::Possible)
    fail();
}

}  // namespace ui
