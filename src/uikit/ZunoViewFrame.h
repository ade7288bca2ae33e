#pragma once

#include "platform/gfx/Geometry.h"
#include "platform/ui/View.h"

// The second family of frame accessors. The three size getters read the bounds, the rest the
// frame.
class ZunoViewFrame {
 public:
  static gfx::Point viewOrigin(const ui::View& view);
  static gfx::Size viewSize(const ui::View& view);
  static double viewWidth(const ui::View& view);
  static double viewHeight(const ui::View& view);
  static double viewMinX(const ui::View& view);
  static double viewMinY(const ui::View& view);
  static double viewMaxX(const ui::View& view);
  static double viewMaxY(const ui::View& view);
  static double viewMidX(const ui::View& view);
  static double viewMidY(const ui::View& view);

  static void setViewOrigin(ui::View& view, gfx::Point origin);
  static void setViewSize(ui::View& view, gfx::Size size);
  static void setViewWidth(ui::View& view, double width);
  static void setViewHeight(ui::View& view, double height);
  static void setViewMinX(ui::View& view, double v);
  static void setViewMinY(ui::View& view, double v);
  // Origin = v - frame width (height); the size is kept.
  static void setViewMaxX(ui::View& view, double v);
  static void setViewMaxY(ui::View& view, double v);
  // Origin = v - half the width (height); the size is kept.
  static void setViewMidX(ui::View& view, double v);
  static void setViewMidY(ui::View& view, double v);
};
