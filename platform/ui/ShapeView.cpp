/*
 * Keeps a path plus its fill and stroke settings and paints them. Each setter checks for the main
 * thread, stores the value and calls setNeedsDisplay, so the next draw uses it. draw fills first
 * and then strokes, so the stroke lies on top of the fill's edge.
 */
#include "platform/ui/ShapeView.h"

#include <algorithm>

#include "platform/base/SequenceChecker.h"

namespace ui {

ShapeView::ShapeView(const gfx::Rect& frame) : View(frame) {
  setUserInteractionEnabled(false);
}

void ShapeView::setPath(gfx::Path path) {
  BASE_DCHECK_MAIN_THREAD();
  path_ = std::move(path);
  setNeedsDisplay();
}
void ShapeView::setFillColor(std::optional<gfx::Color> color) {
  BASE_DCHECK_MAIN_THREAD();
  fill_ = color;
  setNeedsDisplay();
}
void ShapeView::setStrokeColor(std::optional<gfx::Color> color) {
  BASE_DCHECK_MAIN_THREAD();
  stroke_ = color;
  setNeedsDisplay();
}
void ShapeView::setLineWidth(double width) {
  BASE_DCHECK_MAIN_THREAD();
  // A negative width becomes 0 (for example, -2 gives 0), and draw then skips the stroke.
  lineWidth_ = std::max(0.0, width);
  setNeedsDisplay();
}
void ShapeView::setFillRule(gfx::FillRule rule) {
  BASE_DCHECK_MAIN_THREAD();
  rule_ = rule;
  setNeedsDisplay();
}
void ShapeView::setLineCap(gfx::LineCap cap) {
  BASE_DCHECK_MAIN_THREAD();
  cap_ = cap;
  setNeedsDisplay();
}
void ShapeView::setLineJoin(gfx::LineJoin join) {
  BASE_DCHECK_MAIN_THREAD();
  join_ = join;
  setNeedsDisplay();
}
void ShapeView::setLineDashPattern(std::vector<double> pattern, double phase) {
  BASE_DCHECK_MAIN_THREAD();
  dash_ = std::move(pattern);
  dashPhase_ = phase;
  setNeedsDisplay();
}

void ShapeView::draw(gfx::Canvas& canvas) {
  BASE_DCHECK_MAIN_THREAD();
  // An empty path draws nothing, whatever the colors are.
  if (path_.isEmpty())
    return;
  // A null or clear color skips the call entirely.
  if (fill_ && !fill_->isClear()) {
    canvas.setFillColor(*fill_);
    canvas.fill(path_, rule_);
  }
  if (stroke_ && !stroke_->isClear() && lineWidth_ > 0) {
    // The save and restore keep the stroke's width, cap, join and dash from reaching later drawing
    // on the same canvas.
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
