/*
 * Keeps the lifting touch's point, in the button's coordinates, only while the base class sends
 * the touch-up actions, and falls back to the centre otherwise.
 */
#include "uikit/ZunoTouchPointButton.h"

#include "platform/ui/Touch.h"

gfx::Point ZunoTouchPointButton::lastTouch() const {
  const gfx::Size size = bounds().size;
  return lastTouch_.value_or(gfx::Point{size.width / 2, size.height / 2});
}

void ZunoTouchPointButton::touchesEnded(const ui::Touches& touches, const ui::Event& event) {
  lastTouch_.reset();
  if (!touches.empty() && touches.front())
    lastTouch_ = touches.front()->locationInView(this);
  ui::Button::touchesEnded(touches, event);
  // Only the actions of this touch see it.
  lastTouch_.reset();
}
