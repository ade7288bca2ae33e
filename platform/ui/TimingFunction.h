#pragma once

#include "platform/ui/AnimationOptions.h"

namespace ui {

// Maps linear progress 0...1 to eased progress: a cubic Bézier curve from (0,0) to (1,1), or a
// damped spring that may overshoot 1 on its way.
class TimingFunction {
 public:
  static TimingFunction linear() { return bezier(0, 0, 1, 1); }
  static TimingFunction easeIn() { return bezier(0.42, 0, 1, 1); }
  static TimingFunction easeOut() { return bezier(0, 0, 0.58, 1); }
  static TimingFunction easeInOut() { return bezier(0.42, 0, 0.58, 1); }
  static TimingFunction forCurve(AnimationCurve curve);
  static TimingFunction bezier(double x1, double y1, double x2, double y2);
  // `damping` 0...1 (1 settles without overshoot); `velocity` in whole distances per second;
  // the spring settles by the end of `duration`.
  static TimingFunction spring(double damping, double velocity, double duration);

  // Progress at linear time `t` in 0...1; exactly 0 at 0 and 1 at 1.
  double valueAt(double t) const;

 private:
  enum class Kind { Bezier, Spring } kind_ = Kind::Bezier;
  double x1_ = 0, y1_ = 0, x2_ = 1, y2_ = 1;
  double damping_ = 1, velocity_ = 0, duration_ = 1;
};

}  // namespace ui
