#include "platform/ui/TimingFunction.h"

#include <algorithm>
#include <cmath>

namespace ui {

TimingFunction TimingFunction::forCurve(AnimationCurve curve) {
  switch (curve) {
    case AnimationCurve::EaseIn:
      return easeIn();
    case AnimationCurve::EaseOut:
      return easeOut();
    case AnimationCurve::Linear:
      return linear();
    case AnimationCurve::EaseInOut:
      break;
  }
  return easeInOut();
}

TimingFunction TimingFunction::bezier(double x1, double y1, double x2, double y2) {
  TimingFunction f;
  f.kind_ = Kind::Bezier;
  f.x1_ = std::clamp(x1, 0.0, 1.0);
  f.y1_ = y1;
  f.x2_ = std::clamp(x2, 0.0, 1.0);
  f.y2_ = y2;
  return f;
}

TimingFunction TimingFunction::spring(double damping, double velocity, double duration) {
  TimingFunction f;
  f.kind_ = Kind::Spring;
  f.damping_ = std::clamp(damping, 0.01, 1.0);
  f.velocity_ = velocity;
  f.duration_ = duration > 0 ? duration : 1;
  return f;
}

namespace {
double cubic(double p1, double p2, double t) {
  const double u = 1 - t;
  return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}
double cubicSlope(double p1, double p2, double t) {
  const double u = 1 - t;
  return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
}
}  // namespace

double TimingFunction::valueAt(double t) const {
  if (t <= 0)
    return 0;
  if (t >= 1)
    return 1;
  if (kind_ == Kind::Spring) {
    // Displacement of a unit spring released at distance 1 towards 0, expressed as progress.
    // The stiffness is chosen so the envelope falls to 0.1% by the end of the duration.
    const double seconds = t * duration_;
    const double zeta = damping_;
    const double omega = 6.9 / (zeta * duration_);
    const double v0 = -velocity_;  // velocity towards the target reduces the displacement
    double x;
    if (zeta >= 0.999) {
      x = std::exp(-omega * seconds) * (1 + (v0 + omega) * seconds);
    } else {
      const double wd = omega * std::sqrt(1 - zeta * zeta);
      x = std::exp(-zeta * omega * seconds) *
          (std::cos(wd * seconds) + ((zeta * omega + v0) / wd) * std::sin(wd * seconds));
    }
    return 1 - x;
  }
  // Solve x(s) = t for the curve parameter, Newton first, bisection when it stalls.
  double s = t;
  for (int i = 0; i < 8; ++i) {
    const double err = cubic(x1_, x2_, s) - t;
    if (std::abs(err) < 1e-7)
      return cubic(y1_, y2_, s);
    const double slope = cubicSlope(x1_, x2_, s);
    if (std::abs(slope) < 1e-6)
      break;
    s -= err / slope;
  }
  double lo = 0, hi = 1;
  s = t;
  for (int i = 0; i < 40; ++i) {
    const double x = cubic(x1_, x2_, s);
    if (std::abs(x - t) < 1e-7)
      break;
    if (x < t)
      lo = s;
    else
      hi = s;
    s = (lo + hi) / 2;
  }
  return cubic(y1_, y2_, s);
}

}  // namespace ui
