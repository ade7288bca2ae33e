#pragma once

#include <functional>
#include <vector>

#include "platform/ui/TimingFunction.h"
#include "platform/ui/View.h"

namespace ui {

// An animation of what is shown only: the model value of the property is left alone and shows
// again when the animation is removed (as a layer animation does). Two values make a basic
// animation, more make key frames at `keyTimes` (even spacing when empty).
struct LayerAnimation {
  AnimatableProperty property = AnimatableProperty::Alpha;
  std::vector<AnimationValue> values;
  std::vector<double> keyTimes;
  double duration = 0.25;
  double beginDelay = 0;
  // Whole runs after the first; negative repeats for ever.
  double repeatCount = 0;
  bool autoreverses = false;
  TimingFunction timing = TimingFunction::linear();
  std::function<void(bool finished)> completion;

  // Opacity from `from` to `to` (the layer's opacity is the view's alpha).
  static LayerAnimation opacity(double from, double to, double duration);
  // Scale key frames about the anchor point, e.g. {1, 1.2, 0.9, 1} for a pop.
  static LayerAnimation scaleKeyframes(const std::vector<double>& scales,
                                       double duration,
                                       const gfx::AffineTransform& base = {});
  // Rotation about the anchor point from `from` to `to` radians.
  static LayerAnimation rotation(double from,
                                 double to,
                                 double duration,
                                 const gfx::AffineTransform& base = {});
};

}  // namespace ui
