/*
 * Tracks one touch, the first of each set, in window coordinates. start_ is where it went down,
 * base_ the zero point for translation, and last_ the latest point; velocity comes from the last
 * two samples. The gesture begins once the touch has moved kHysteresis from start_ and
 * acceptsTravel approves the vector. Translation and velocity are turned into a view's coordinates
 * as vectors, so only rotation and scale apply.
 */
#include "platform/ui/PanGestureRecognizer.h"

#include <cmath>

#include "platform/base/SequenceChecker.h"
#include "platform/ui/View.h"

namespace ui {

namespace {
// A window-space vector expressed in `view`'s coordinates (rotation and scale only).
gfx::Point vectorIn(const View* view, gfx::Point v) {
  if (!view)
    return v;
  // Subtracting the image of the origin removes the offset. For a view at (100, 50), (0, 0) maps
  // to (-100, -50) and (10, 0) to (-90, -50), giving (10, 0).
  const gfx::Point a = view->convertPointFrom({0, 0}, nullptr);
  const gfx::Point b = view->convertPointFrom(v, nullptr);
  return {b.x - a.x, b.y - a.y};
}
gfx::Point vectorOut(const View* view, gfx::Point v) {
  if (!view)
    return v;
  const gfx::Point a = view->convertPointTo({0, 0}, nullptr);
  const gfx::Point b = view->convertPointTo(v, nullptr);
  return {b.x - a.x, b.y - a.y};
}
}  // namespace

gfx::Point PanGestureRecognizer::translationInView(const View* view) const {
  BASE_DCHECK_MAIN_THREAD();
  return vectorIn(view, {last_.x - base_.x, last_.y - base_.y});
}

void PanGestureRecognizer::setTranslation(gfx::Point translation, const View* view) {
  BASE_DCHECK_MAIN_THREAD();
  const gfx::Point t = vectorOut(view, translation);
  // Moves base_ so that translationInView answers the given value from here on. With no view,
  // setTranslation({0, 0}) sets base_ to last_, restarting translation at zero.
  base_ = {last_.x - t.x, last_.y - t.y};
}

gfx::Point PanGestureRecognizer::velocityInView(const View* view) const {
  BASE_DCHECK_MAIN_THREAD();
  return vectorIn(view, velocity_);
}

void PanGestureRecognizer::reset() {
  BASE_DCHECK_MAIN_THREAD();
  GestureRecognizer::reset();
  velocity_ = {};
}

void PanGestureRecognizer::touchesBegan(const Touches& touches, const Event& event) {
  if (touches.empty())
    return;
  start_ = base_ = last_ = touches.front()->locationInView(nullptr);
  lastTime_ = event.timestamp;
  velocity_ = {};
  // A start that acceptsStart rejects fails at once, before any movement.
  if (!acceptsStart(start_))
    fail();
}

void PanGestureRecognizer::touchesMoved(const Touches& touches, const Event& event) {
  if (touches.empty())
    return;
  const gfx::Point p = touches.front()->locationInView(nullptr);
  const double dt = event.timestamp - lastTime_;
  // A near-zero interval is skipped to avoid dividing by almost nothing; the previous velocity
  // stays.
  if (dt > 1e-6)
    velocity_ = {(p.x - last_.x) / dt, (p.y - last_.y) / dt};
  last_ = p;
  lastTime_ = event.timestamp;
  if (state() == GestureState::Possible) {
    if (std::hypot(p.x - start_.x, p.y - start_.y) >= kHysteresis) {
      if (acceptsTravel({p.x - start_.x, p.y - start_.y}))
        setState(GestureState::Began);
      else
        fail();
    }
  } else if (isActive()) {
    setState(GestureState::Changed);
  }
}

void PanGestureRecognizer::touchesEnded(const Touches& touches, const Event& event) {
  if (!touches.empty()) {
    const gfx::Point p = touches.front()->locationInView(nullptr);
    const double dt = event.timestamp - lastTime_;
    // On lift, a moved finger gives a last velocity sample. An unmoved finger that has rested
    // longer than kStillTime zeroes it; otherwise the last velocity stands.
    if (dt > 1e-6 && (p.x != last_.x || p.y != last_.y))
      velocity_ = {(p.x - last_.x) / dt, (p.y - last_.y) / dt};
    else if (dt > kStillTime)
      velocity_ = {};  // the finger rested before lifting: nothing is thrown
    last_ = p;
  }
  // Lifting before the gesture began (still Possible) makes it fail rather than end.
  if (isActive())
    setState(GestureState::Ended);
  else
    fail();
}

}  // namespace ui
