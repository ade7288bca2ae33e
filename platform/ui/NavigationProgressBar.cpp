/*
 * Finds or makes the single progress line that lives as a subview of a navigation controller's
 * bar, and drives its fill. The static helpers find the line by scanning the bar's subviews, so
 * the view tree is its only record. cancel() detaches it, and the next barFor() makes a fresh one
 * starting at 0. The fill is a child whose width is the line's width times progress over 100, set
 * in setProgress and again on layout.
 */
#include "platform/ui/NavigationProgressBar.h"

#include <algorithm>
#include <cmath>

#include "platform/base/SequenceChecker.h"
#include "platform/ui/NavigationController.h"

namespace ui {

std::shared_ptr<NavigationProgressBar> NavigationProgressBar::existingBarFor(
    NavigationController& nav) {
  auto bar = nav.navigationBar();
  if (!bar)
    return nullptr;
  for (const auto& view : bar->subviews())
    if (auto line = std::dynamic_pointer_cast<NavigationProgressBar>(view))
      return line;
  return nullptr;
}

std::shared_ptr<NavigationProgressBar> NavigationProgressBar::barFor(NavigationController& nav) {
  BASE_DCHECK_MAIN_THREAD();
  if (auto line = existingBarFor(nav))
    return line;
  auto bar = nav.navigationBar();
  if (!bar)
    return nullptr;
  auto line = std::make_shared<NavigationProgressBar>();
  auto b = bar->bounds();
  // Sits along the bar's bottom: a 44-high bar puts it at y 42, 2 high. The flexible width and top
  // margin keep it there when the bar resizes.
  line->setFrame({0, b.height() - kHeight, b.width(), kHeight});
  line->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
  bar->addSubview(line);
  return line;
}

void NavigationProgressBar::setProgress(NavigationController& nav, float percent) {
  if (auto line = barFor(nav))
    line->setProgress(percent);
}

void NavigationProgressBar::cancel(NavigationController& nav) {
  BASE_DCHECK_MAIN_THREAD();
  if (auto line = existingBarFor(nav))
    line->removeFromSuperview();
}

NavigationProgressBar::NavigationProgressBar() {
  setUserInteractionEnabled(false);
  fill_ = View::make();
  fill_->setBackgroundColor(tint_);
  addSubview(fill_);
}

void NavigationProgressBar::setProgressTintColor(gfx::Color color) {
  tint_ = color;
  fill_->setBackgroundColor(color);
}

void NavigationProgressBar::setProgress(float percent) {
  BASE_DCHECK_MAIN_THREAD();
  if (std::isnan(percent))
    percent = 0;
  percent = std::clamp(percent, 0.0f, 100.0f);
  // Only a rise animates: 40 to 70 slides over 0.3 seconds, 70 to 10 jumps, and an equal value is
  // set at once.
  const bool forward = percent > progress_;
  progress_ = percent;
  const double height = bounds().height();
  // A 320-wide line at 25 gets a fill 80 wide.
  const gfx::Rect to{0, 0, bounds().width() * progress_ / 100.0, height};
  if (forward) {
    auto fill = fill_;
    View::animate(kFillDuration, [fill, to] { fill->setFrame(to); });
  } else {
    fill_->setFrame(to);
  }
}

void NavigationProgressBar::layoutSubviews() {
  View::layoutSubviews();
  fill_->setFrame({0, 0, bounds().width() * progress_ / 100.0, bounds().height()});
}

}  // namespace ui
