#include "platform/ui/ShapeView.h"

#include <algorithm>

namespace ui {

ShapeView::ShapeView(const gfx::Rect& frame) : View(frame) {
  setUserInteractionEnabled(false);
}

void ShapeView::setPath(gfx::Path path) {
  path_ = std::move(path);
  setNeedsDisplay();
}
void ShapeView::setFillColor(std::optional<gfx::Color> color) {
  fill_ = color;
  setNeedsDisplay();
}
void ShapeView::setStrokeColor(std::optional<gfx::Color> color) {
  stroke_ = color;
  setNeedsDisplay();
}
void ShapeView::setLineWidth(double width) {
  lineWidth_ = std::max(0.0, width);
  setNeedsDisplay();
}
void ShapeView::setFillRule(gfx::FillRule rule) {
  rule_ = rule;
  setNeedsDisplay();
}
void ShapeView::setLineCap(gfx::LineCap cap) {
  cap_ = cap;
  setNeedsDisplay();
}
void ShapeView::setLineJoin(gfx::LineJoin join) {
  join_ = join;
  setNeedsDisplay();
}
void ShapeView::setLineDashPattern(std::vector<double> pattern, double phase) {
  dash_ = std::move(pattern);
  dashPhase_ = phase;
  setNeedsDisplay();
}

void ShapeView::draw(gfx::Canvas& canvas) {
  if (path_.isEmpty())
    return;
  if (fill_ && !fill_->isClear()) {
    canvas.setFillColor(*fill_);
    canvas.fill(path_, rule_);
  }
  if (stroke_ && !stroke_->isClear() && lineWidth_ > 0) {
    canvas.save();
    canvas.setStrokeColor(*stroke_);
    canvas.setLineWidth(lineWidth_);
    canvas.setLineCap(cap_);
    canvas.setLineJoin(join_);
    canvas.setLineDash(dashPhase_, dash_);
    canvas.stroke(path_);
    canvas.restore();
  }
}

}  // namespace ui
