/*
 * Keeps value_ within [min_, max_], and each bound setter drags the other bound along and clamps
 * the value again. thumbRect maps the value to an x position, and trackTo does the reverse for
 * touches that Control's tracking calls pass in. changed_ records whether a drag moved the value,
 * so a slider that is not continuous sends a single ValueChanged when the drag ends. scrollWheel
 * moves the value either by whole steps counted in wheelNotches_ or by a fraction of the range.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/base/SequenceChecker.h"
#include "platform/gfx/Canvas.h"

namespace ui {

Slider::Slider(const gfx::Rect& frame) : Control(frame) {}

void Slider::setValue(double value, bool animated) {
  BASE_DCHECK_MAIN_THREAD();
  (void)animated;
  // The upper bound std::max(min_, max_) keeps clamp's high bound at or above its low bound. For
  // example, with min 0, max 1 and value 1.5, the value becomes 1.
  value_ = std::clamp(value, min_, std::max(min_, max_));
  setNeedsDisplay();
}

void Slider::setMinimumValue(double v) {
  BASE_DCHECK_MAIN_THREAD();
  min_ = v;
  // Raising the minimum above the maximum moves the maximum with it. With min 0 and max 1,
  // setMinimumValue(2) makes both bounds and the value 2.
  if (max_ < min_)
    max_ = min_;
  setValue(value_);
}

void Slider::setMaximumValue(double v) {
  BASE_DCHECK_MAIN_THREAD();
  max_ = v;
  if (min_ > max_)
    min_ = max_;
  setValue(value_);
}

void Slider::setStep(double step) {
  BASE_DCHECK_MAIN_THREAD();
  // NaN, infinity, zero and negative steps all become 0, which means no step. wheelNotches_ is
  // reset so that a partial turn gathered under the old step does not count toward the new one.
  step_ = std::isfinite(step) && step > 0 ? step : 0;
  wheelNotches_.reset();
}

void Slider::setMinimumTrackTintColor(gfx::Color c) {
  BASE_DCHECK_MAIN_THREAD();
  minTint_ = c;
  setNeedsDisplay();
}
void Slider::setMaximumTrackTintColor(gfx::Color c) {
  BASE_DCHECK_MAIN_THREAD();
  maxTint_ = c;
  setNeedsDisplay();
}
void Slider::setThumbImage(gfx::ImagePtr image) {
  BASE_DCHECK_MAIN_THREAD();
  thumbImage_ = std::move(image);
  setNeedsDisplay();
}

gfx::Rect Slider::thumbRect() const {
  BASE_DCHECK_MAIN_THREAD();
  const gfx::Rect b = bounds();
  const gfx::Size s = thumbImage_ ? thumbImage_->size() : gfx::Size{kThumbSize, kThumbSize};
  // When max_ equals min_, t is 0, which avoids a division by zero. Example: with range 0..10,
  // value 5, width 200 and thumb 28, t is 0.5 and x is minX + 86.
  const double t = max_ > min_ ? (value_ - min_) / (max_ - min_) : 0;
  const double x = b.minX() + t * std::max(0.0, b.width() - s.width);
  return {x, b.midY() - s.height / 2, s.width, s.height};
}

gfx::Size Slider::sizeThatFits(gfx::Size size) const {
  BASE_DCHECK_MAIN_THREAD();
  // The height is always 31; the width stays as requested when positive, otherwise the current
  // width is used.
  return {size.width > 0 ? size.width : bounds().width(), 31};
}

void Slider::trackTo(gfx::Point p) {
  const gfx::Rect b = bounds();
  const double thumb = thumbRect().width();
  // span is at least 1, so a slider no wider than its thumb never divides by zero or by a negative
  // number.
  const double span = std::max(1.0, b.width() - thumb);
  // Subtracting half the thumb puts the touch at the thumb's centre. With width 200 and thumb 28,
  // a touch at x 100 gives (100-14)/172 = 0.5.
  const double t = std::clamp((p.x - b.minX() - thumb / 2) / span, 0.0, 1.0);
  const double old = value_;
  setValue(min_ + t * (max_ - min_));
  // Comparing after setValue means that a drag clamped at an end sends nothing.
  if (value_ != old) {
    changed_ = true;
    if (continuous_)
      sendActionsForControlEvents(ControlEventValueChanged);
  }
}

bool Slider::beginTracking(const Touch& touch, const Event&) {
  // changed_ is reset so the send at the end reflects only this drag.
  changed_ = false;
  wheelNotches_.reset();
  trackTo(touch.locationInView(this));
  return true;
}

bool Slider::continueTracking(const Touch& touch, const Event&) {
  trackTo(touch.locationInView(this));
  return true;
}

void Slider::endTracking(const Touch& touch, const Event& event) {
  Control::endTracking(touch, event);
  if (changed_ && !continuous_)
    sendActionsForControlEvents(ControlEventValueChanged);
}

bool Slider::scrollWheel(gfx::Point point, double delta) {
  BASE_DCHECK_MAIN_THREAD();
  (void)point;
  // A slider that cannot be dragged is not turned either; its superview may scroll instead.
  if (!isEnabled() || !isUserInteractionEnabled() || !(max_ > min_) || !std::isfinite(delta))
    return false;
  const double old = value_;
  if (step_ > 0) {
    // Zero notches means only a fraction of a notch has gathered so far; returning true still
    // keeps the turn from the superview.
    const int64_t notches = wheelNotches_.take(delta);
    if (notches == 0)
      return true;
    // From the step the value is on; from between two steps, the first notch goes to the next
    // one in the turn's direction.
    const double at = (value_ - min_) / step_;
    const double on = std::round(at);
    // Example with min 0 and step 0.25: a value of 0.6 gives at = 2.4, which is not on a step. One
    // notch up goes from 2 to 3, giving 0.75; one notch down goes from 3 to 2, giving 0.5.
    const double from = std::abs(at - on) < 1e-9 ? on
                        : notches > 0            ? std::floor(at)
                                                 : std::ceil(at);
    setValue(min_ + (from + static_cast<double>(notches)) * step_);
  } else {
    const double range = max_ - min_;
    // With a range of 10, a delta of 1 moves the value by 0.5.
    double to = value_ + delta * kWheelStepFraction * range;
    // Twentieths added up miss an end by a rounding error; a last notch would move the value by
    // that much alone, which nothing shows.
    if (std::abs(to - max_) < 1e-9 * range)
      to = max_;
    else if (std::abs(to - min_) < 1e-9 * range)
      to = min_;
    setValue(to);
  }
  // A notch at an end leaves the value unchanged after clamping and sends no action.
  if (value_ != old)
    sendActionsForControlEvents(ControlEventValueChanged);
  return true;
}

void Slider::draw(gfx::Canvas& canvas) {
  BASE_DCHECK_MAIN_THREAD();
  const gfx::Rect b = bounds();
  const gfx::Rect thumb = thumbRect();
  const double y = b.midY() - 1;
  canvas.setFillColor(maxTint_);
  // The whole track is painted in the maximum tint first, and the minimum tint then covers it from
  // the left edge to the thumb's centre.
  canvas.fill(gfx::Path::roundedRect({b.minX(), y, b.width(), 2}, 1));
  canvas.setFillColor(minTint_);
  canvas.fill(gfx::Path::roundedRect({b.minX(), y, thumb.midX() - b.minX(), 2}, 1));
  if (thumbImage_) {
    thumbImage_->drawInRect(canvas, thumb);
  } else {
    canvas.setShadow({0, 2}, 3, gfx::Color::fromWhite(0, 0.25));
    canvas.setFillColor(gfx::Color::whiteColor());
    canvas.fillEllipse(thumb.insetBy(1, 1));
    // The shadow is cleared so that later drawing is not shadowed.
    canvas.clearShadow();
  }
}

}  // namespace ui
