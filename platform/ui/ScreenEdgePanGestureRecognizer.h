#pragma once

#include "platform/ui/PanGestureRecognizer.h"

namespace ui {

// A pan that must start within 20 points of the window's left edge (the back swipe).
class ScreenEdgePanGestureRecognizer : public PanGestureRecognizer {
 public:
  static constexpr double kEdgeWidth = 20;
  using PanGestureRecognizer::PanGestureRecognizer;
  std::string className() const override { return "ScreenEdgePanGestureRecognizer"; }

 protected:
  bool acceptsStart(gfx::Point start) const override { return start.x <= kEdgeWidth; }
};

}  // namespace ui
