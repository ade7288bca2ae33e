/*
 * Draws one optional path with an optional fill and an optional dashed stroke. Each setter stores
 * its value and asks for a redraw, and draw skips any part whose colour is missing or clear.
 */
#include "uikit/ZunoShapeView.h"

#include "platform/gfx/Canvas.h"

ZunoShapeView::ZunoShapeView(const gfx::Rect& frame) : ui::View(frame) {
  setUserInteractionEnabled(false);
  // Not opaque, so what lies outside the path stays see-through.
  setOpaque(false);
}

void ZunoShapeView::setPath(std::optional<gfx::Path> path) {
  path_ = std::move(path);
  setNeedsDisplay();
}

void ZunoShapeView::setFillColor(std::optional<gfx::Color> color) {
  fillColor_ = color;
  setNeedsDisplay();
}

void ZunoShapeView::setStrokeColor(std::optional<gfx::Color> color) {
  strokeColor_ = color;
  setNeedsDisplay();
}

void ZunoShapeView::setLineWidth(double width) {
  lineWidth_ = width;
  setNeedsDisplay();
}

void ZunoShapeView::setLineDashPattern(std::vector<double> pattern) {
  dash_ = std::move(pattern);
  setNeedsDisplay();
}

void ZunoShapeView::draw(gfx::Canvas& canvas) {
  if (!path_)
    return;
  // Save and restore keep the colour, width and dash settings out of later drawing on the same
  // canvas. The fill goes first so the stroke lies on top of it.
  canvas.save();
  if (fillColor_ && !fillColor_->isClear()) {
    canvas.setFillColor(*fillColor_);
    canvas.fill(*path_);
  }
  if (strokeColor_ && !strokeColor_->isClear() && lineWidth_ > 0) {
    canvas.setStrokeColor(*strokeColor_);
    canvas.setLineWidth(lineWidth_);
    canvas.setLineDash(0, dash_);
    canvas.stroke(*path_);
  }
  canvas.restore();
}
