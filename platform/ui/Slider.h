#pragma once

#include "platform/gfx/Image.h"
#include "platform/ui/Control.h"

namespace ui {

// A value between a minimum and a maximum chosen by dragging a thumb along a track. Sends
// ValueChanged while dragging (or only at the end when not continuous). A mouse-wheel turn over
// it moves the value by kWheelStepFraction of the range a step (away from the user: up), and
// sends ValueChanged once for the turn when the value moved, continuous or not: a turn is a
// whole gesture, as a drag is. An owner may snap the value to steps of its own when it hears of
// the change: turns the same way then add up from where the wheel left the value, not from the
// snapped one, so that enough of them reach the next step instead of each snapping back.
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
  // Where the last wheel turn put the value before its owner snapped it, the value it was
  // snapped to, and the turn's direction.
  double wheelAim_ = 0;
  double wheelSnapped_ = 0;
  int wheelDirection_ = 0;
};

}  // namespace ui
