#include "platform/ui/ProgressView.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/Canvas.h"

namespace ui {

ProgressView::ProgressView(const gfx::Rect& frame) : View(frame) {}

void ProgressView::setProgress(double progress, bool animated) {
  (void)animated;
  progress_ = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
  setNeedsDisplay();
}

void ProgressView::setProgressTintColor(gfx::Color c) {
  tint_ = c;
  setNeedsDisplay();
}

void ProgressView::setTrackTintColor(gfx::Color c) {
  track_ = c;
  setNeedsDisplay();
}

gfx::Size ProgressView::sizeThatFits(gfx::Size size) const {
  return {size.width > 0 ? size.width : bounds().width(), 2};
}

void ProgressView::draw(gfx::Canvas& canvas) {
  const gfx::Rect b = bounds();
  canvas.setFillColor(track_);
  canvas.fillRect(b);
  canvas.setFillColor(tint_);
  canvas.fillRect({b.minX(), b.minY(), b.width() * progress_, b.height()});
}

}  // namespace ui
