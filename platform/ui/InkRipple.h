#pragma once

#include <functional>
#include <memory>

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/View.h"

namespace ui {

// An ink ripple: a disc of `color` that grows from a point of a view until it covers the whole
// view, over `duration` seconds on the clock, then calls `completion` and stays until the host
// removes it (or the host goes). The host clips it to its bounds. The view it answers is the
// disc. Main thread only.
class InkRipple : public View {
 public:
  static std::shared_ptr<InkRipple> run(View& host,
                                        gfx::Point origin,
                                        gfx::Color color,
                                        double duration,
                                        std::function<void()> completion = nullptr);
  std::string className() const override { return "InkRipple"; }

  // The radius that covers `bounds` from `origin`: the distance to its farthest corner.
  static double coveringRadius(const gfx::Rect& bounds, gfx::Point origin);
};

}  // namespace ui
