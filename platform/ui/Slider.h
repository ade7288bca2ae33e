#pragma once

#include "platform/gfx/Image.h"
#include "platform/ui/Control.h"
#include "platform/ui/WheelNotches.h"

namespace ui {

// A value between a minimum and a maximum chosen by dragging a thumb along a track. Sends
// ValueChanged while dragging (or only at the end when not continuous). A mouse-wheel notch over
// it moves the value (away from the user: up) and sends ValueChanged once for the notch when the
// value moved, continuous or not: a notch is a whole gesture, as a drag is. A continuous value
// moves by kWheelStepFraction of the range a notch, a fraction that shows on any track. An owner
// that keeps the value on steps of its own (it snaps the value to them when it hears of a change)
// says so with setStep: each notch then moves the value to the next step, which the snapping
// keeps, instead of a fraction of a step that it would snap back.
class Slider : public Control {
 public:
  static constexpr double kThumbSize = 28;
  static constexpr double kWheelStepFraction = 0.05;

  explicit Slider(const gfx::Rect& frame = {});
  std::string className() const override { return "Slider"; }

  double value() const { return value_; }
  void setValue(double value, bool animated = false);
  double minimumValue() const { return min_; }
  void setMinimumValue(double v);
  double maximumValue() const { return max_; }
  void setMaximumValue(double v);
  bool isContinuous() const { return continuous_; }
  void setContinuous(bool continuous) { continuous_ = continuous; }
  // The distance between the values the owner keeps, counted from the minimum (0, the default:
  // any value). Only the wheel moves by it; a drag is the owner's to snap.
  double step() const { return step_; }
  void setStep(double step);
  gfx::Color minimumTrackTintColor() const { return minTint_; }
  void setMinimumTrackTintColor(gfx::Color c);
  gfx::Color maximumTrackTintColor() const { return maxTint_; }
  void setMaximumTrackTintColor(gfx::Color c);
  gfx::ImagePtr thumbImage() const { return thumbImage_; }
  void setThumbImage(gfx::ImagePtr image);

  // Where the thumb is for the current value.
  gfx::Rect thumbRect() const;
  gfx::Size sizeThatFits(gfx::Size size) const override;
  void draw(gfx::Canvas& canvas) override;
  bool scrollWheel(gfx::Point point, double delta) override;

 protected:
  bool beginTracking(const Touch& touch, const Event& event) override;
  bool continueTracking(const Touch& touch, const Event& event) override;
  void endTracking(const Touch& touch, const Event& event) override;

 private:
  void trackTo(gfx::Point p);

  double value_ = 0;
  double min_ = 0;
  double max_ = 1;
  bool continuous_ = true;
  bool changed_ = false;
  gfx::Color minTint_ = gfx::Color(0, 122 / 255.0, 1.0);
  gfx::Color maxTint_ = gfx::Color::fromWhite(0.72);
  gfx::ImagePtr thumbImage_;
  double step_ = 0;
  // A smooth wheel's fractions of a notch, while the value moves by steps.
  WheelNotches wheelNotches_;
};

}  // namespace ui
