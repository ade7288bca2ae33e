/*
 * Stores a clamped fraction and two colours, and paints the bar as a full-bounds track with the
 * filled part drawn over it from the left edge.
 */
#include "platform/ui/ProgressView.h"

#include <algorithm>
#include <cmath>

#include "platform/base/SequenceChecker.h"
#include "platform/gfx/Canvas.h"

namespace ui {

ProgressView::ProgressView(const gfx::Rect& frame) : View(frame) {}

void ProgressView::setProgress(double progress, bool animated) {
  BASE_DCHECK_MAIN_THREAD();
  (void)animated;
  // NaN and infinities become 0, 1.5 becomes 1 and -0.2 becomes 0. animated is ignored, so the
  // value changes at once.
  progress_ = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
  setNeedsDisplay();
}

void ProgressView::setProgressTintColor(gfx::Color c) {
  BASE_DCHECK_MAIN_THREAD();
  tint_ = c;
  setNeedsDisplay();
}

void ProgressView::setTrackTintColor(gfx::Color c) {
  BASE_DCHECK_MAIN_THREAD();
  track_ = c;
  setNeedsDisplay();
}

gfx::Size ProgressView::sizeThatFits(gfx::Size size) const {
  BASE_DCHECK_MAIN_THREAD();
  // Keeps the current width when none is given; the height is always 2.
  return {size.width > 0 ? size.width : bounds().width(), 2};
}

void ProgressView::draw(gfx::Canvas& canvas) {
  BASE_DCHECK_MAIN_THREAD();
  const gfx::Rect b = bounds();
  canvas.setFillColor(track_);
  canvas.fillRect(b);
  canvas.setFillColor(tint_);
  // At width 200 and progress 0.25, the left 50 points are filled.
  canvas.fillRect({b.minX(), b.minY(), b.width() * progress_, b.height()});
}

}  // namespace ui
