/*
 * Recognizes a long press. touchesBegan records the first touch's location and arms a timer that
 * moves a still-Possible recognizer to Began after minimumPressDuration. Moving further than
 * allowableMovement from that point before then cancels the timer and fails. Once active, moves
 * report Changed and the lift reports Ended, while a lift before the timer fails. Reset, lift and
 * cancellation all cancel the timer so it cannot fire into a later gesture.
 */
#include "platform/ui/LongPressGestureRecognizer.h"

#include <cmath>

#include "platform/base/SequenceChecker.h"

namespace ui {

void LongPressGestureRecognizer::reset() {
  BASE_DCHECK_MAIN_THREAD();
  timer_.cancel();
  GestureRecognizer::reset();
}

void LongPressGestureRecognizer::touchesBegan(const Touches& touches, const Event&) {
  if (touches.empty())
    return;
  start_ = touches.front()->locationInView(nullptr);
  // The timer's closure holds only a weak reference, so a recognizer destroyed before it fires is
  // not kept alive and is not touched.
  std::weak_ptr<GestureRecognizer> weak = weak_from_this();
  timer_.schedule(
      minimumPressDuration_,
      [weak] {
        auto self = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock());
        if (self && self->state() == GestureState::Possible)
          self->setState(GestureState::Began);
      },
      base::RunLoopMode::Common);
}

void LongPressGestureRecognizer::touchesMoved(const Touches& touches, const Event&) {
  if (touches.empty())
    return;
  if (state() == GestureState::Possible) {
    const gfx::Point p = touches.front()->locationInView(nullptr);
    if (std::hypot(p.x - start_.x, p.y - start_.y) > allowableMovement_) {
      timer_.cancel();
      fail();
    }
  } else if (isActive()) {
    setState(GestureState::Changed);
  }
}

void LongPressGestureRecognizer::touchesEnded(const Touches&, const Event&) {
  timer_.cancel();
  if (isActive())
    setState(GestureState::Ended);
  else
    fail();
}

void LongPressGestureRecognizer::touchesCancelled(const Touches& touches, const Event& event) {
  timer_.cancel();
  GestureRecognizer::touchesCancelled(touches, event);
}

}  // namespace ui
