/*
 * A toggle control with a fixed size of 51 by 31. When tracking ends with the touch released
 * within slop of the switch, it flips on_ and sends ValueChanged. Calling setOn from code sends no
 * action. draw paints the track, places the thumb at the side that matches on_, and fades the
 * whole switch when it is disabled.
 */
#include "platform/ui/Switch.h"

#include "platform/base/SequenceChecker.h"
#include "platform/gfx/Canvas.h"

namespace ui {

Switch::Switch(const gfx::Rect& frame) : Control(frame) {
  // The size is the switch's own; only the origin comes from the frame.
  setFrame({frame.origin, {51, 31}});
}

void Switch::setOn(bool on, bool animated) {
  BASE_DCHECK_MAIN_THREAD();
  (void)animated;
  on_ = on;
  setNeedsDisplay();
}

void Switch::setOnTintColor(gfx::Color color) {
  BASE_DCHECK_MAIN_THREAD();
  onTint_ = color;
  setNeedsDisplay();
}

void Switch::setThumbTintColor(gfx::Color color) {
  BASE_DCHECK_MAIN_THREAD();
  thumbTint_ = color;
  setNeedsDisplay();
}

void Switch::endTracking(const Touch& touch, const Event& event) {
  Control::endTracking(touch, event);
  // Releasing beyond the slop cancels the toggle.
  if (!isInsideWithSlop(touch.locationInView(this)))
    return;
  setOn(!on_, true);
  sendActionsForControlEvents(ControlEventValueChanged);
}

void Switch::draw(gfx::Canvas& canvas) {
  BASE_DCHECK_MAIN_THREAD();
  const gfx::Rect b = bounds();
  const double r = b.height() / 2;
  canvas.setFillColor(on_ ? onTint_ : gfx::Color::fromWhite(0.9));
  canvas.fill(gfx::Path::roundedRect(b, r));
  const double d = b.height() - 4;
  // d leaves a 2-point margin on each side. For a height of 31, d is 27, and the on thumb sits at
  // x = 51 - 2 - 27 = 22.
  const gfx::Rect thumb{on_ ? b.maxX() - 2 - d : b.minX() + 2, b.minY() + 2, d, d};
  canvas.setFillColor(thumbTint_);
  canvas.fillEllipse(thumb);
  if (!isEnabled()) {
    // A translucent white track shape drawn over the whole switch makes a disabled switch look
    // faded.
    canvas.setFillColor(gfx::Color::fromWhite(1, 0.5));
    canvas.fill(gfx::Path::roundedRect(b, r));
  }
}

}  // namespace ui
