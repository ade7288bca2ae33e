#pragma once

#include "platform/gfx/Geometry.h"
#include "platform/ui/View.h"

// Frame accessors shared by every screen: each getter reads one field of the frame (or the
// centre); each setter reads the frame (or the centre), changes that one field, writes it back.
class ZunoViewExtension {
 public:
  static double x(const ui::View& view);
  static void setX(ui::View& view, double x);
  static double y(const ui::View& view);
  static void setY(ui::View& view, double y);
  static double centerX(const ui::View& view);
  static void setCenterX(ui::View& view, double centerX);
  static double centerY(const ui::View& view);
  static void setCenterY(ui::View& view, double centerY);
  static double width(const ui::View& view);
  static void setWidth(ui::View& view, double width);
  static double height(const ui::View& view);
  static void setHeight(ui::View& view, double height);
  static gfx::Size size(const ui::View& view);
  static void setSize(ui::View& view, gfx::Size size);
  static gfx::Point origin(const ui::View& view);
  static void setOrigin(ui::View& view, gfx::Point origin);
};
