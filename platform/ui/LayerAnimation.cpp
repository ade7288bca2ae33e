/*
 * Builds ready-made LayerAnimation presets: opacity as two one-number values, and scale or
 * rotation as transform key frames. valueOf flattens each matrix into its six numbers a, b, c, d,
 * tx, ty, and `base` is concatenated after the scale or rotation.
 */
#include "platform/ui/LayerAnimation.h"

namespace ui {

namespace {
AnimationValue valueOf(const gfx::AffineTransform& t) {
  return {t.a, t.b, t.c, t.d, t.tx, t.ty};
}
}  // namespace

LayerAnimation LayerAnimation::opacity(double from, double to, double duration) {
  LayerAnimation a;
  a.property = AnimatableProperty::Alpha;
  a.values = {{from}, {to}};
  a.duration = duration;
  return a;
}

LayerAnimation LayerAnimation::scaleKeyframes(const std::vector<double>& scales,
                                              double duration,
                                              const gfx::AffineTransform& base) {
  LayerAnimation a;
  a.property = AnimatableProperty::Transform;
  // One key frame per scale, in order; with keyTimes left empty they are spaced evenly over the
  // duration.
  for (double s : scales)
    a.values.push_back(valueOf(gfx::AffineTransform::scale(s, s).concat(base)));
  a.duration = duration;
  a.timing = TimingFunction::easeInOut();
  return a;
}

LayerAnimation LayerAnimation::rotation(double from,
                                        double to,
                                        double duration,
                                        const gfx::AffineTransform& base) {
  LayerAnimation a;
  a.property = AnimatableProperty::Transform;
  // Interpolating matrices would shrink the view halfway; quarter steps keep it a rotation.
  const int steps = 16;
  for (int i = 0; i <= steps; ++i) {
    // For from 0 and to 1.6, step 4 gives 0 + 1.6 * 4 / 16 = 0.4, and step 16 lands exactly on
    // `to`.
    const double angle = from + (to - from) * i / steps;
    a.values.push_back(valueOf(gfx::AffineTransform::rotation(angle).concat(base)));
  }
  a.duration = duration;
  return a;
}

}  // namespace ui
