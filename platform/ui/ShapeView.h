#pragma once

#include <optional>
#include <vector>

#include "platform/gfx/Canvas.h"
#include "platform/gfx/Path.h"
#include "platform/ui/View.h"

namespace ui {

// A path drawn filled and/or stroked (the shape layer's role): outlines, ovals over avatars,
// cut-out dimming with the even-odd rule. The path is in the view's coordinates.
class ShapeView : public View {
 public:
  explicit ShapeView(const gfx::Rect& frame = {});
  std::string className() const override { return "ShapeLayer"; }

  const gfx::Path& path() const { return path_; }
  void setPath(gfx::Path path);
  // Null: no fill. Black by default, as for a shape layer.
  std::optional<gfx::Color> fillColor() const { return fill_; }
  void setFillColor(std::optional<gfx::Color> color);
  std::optional<gfx::Color> strokeColor() const { return stroke_; }
  void setStrokeColor(std::optional<gfx::Color> color);
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double width);
  gfx::FillRule fillRule() const { return rule_; }
  void setFillRule(gfx::FillRule rule);
  void setLineCap(gfx::LineCap cap);
  void setLineJoin(gfx::LineJoin join);
  void setLineDashPattern(std::vector<double> pattern, double phase = 0);

  void draw(gfx::Canvas& canvas) override;

 private:
  gfx::Path path_;
  std::optional<gfx::Color> fill_ = gfx::Color::blackColor();
  std::optional<gfx::Color> stroke_;
  double lineWidth_ = 1;
  gfx::FillRule rule_ = gfx::FillRule::Winding;
  gfx::LineCap cap_ = gfx::LineCap::Butt;
  gfx::LineJoin join_ = gfx::LineJoin::Miter;
  std::vector<double> dash_;
  double dashPhase_ = 0;
};

}  // namespace ui
