/*
 * Runs a vertical banner strip over a paging scroll view, with a deque of waiting banners and a
 * vector of banners on the strip. AppendScrollItemView queues a banner and starts the tick timer
 * if none is present. Each tick moves waiting banners onto the scroll view until enough pages
 * exist, lays them one item height apart and animates to the next page. When that animation ends,
 * the delegate callback drops the top banner and schedules the next tick, so ticks repeat until
 * one finds the queue empty.
 */
#include "gift/ZunoAutoScrollVView.h"

#include <cmath>

#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"

std::shared_ptr<ZunoAutoScrollVView> ZunoAutoScrollVView::make(const gfx::Rect& frame,
                                                               int64_t subViewCount) {
  auto strip = std::make_shared<ZunoAutoScrollVView>(frame, subViewCount);
  // The delegate is set here because a shared_ptr to the strip exists only after construction;
  // StartAutoScroll's shared_from_this also needs that shared ownership. Without the delegate,
  // finished scrolls would neither trim the strip nor tick again.
  strip->scrollView_->setDelegate(strip);
  return strip;
}

ZunoAutoScrollVView::ZunoAutoScrollVView(const gfx::Rect& frame, int64_t subViewCount)
    : ui::View(frame), totalScrollingViewCount_(subViewCount < 1 ? 1 : subViewCount) {
  setClipsToBounds(true);
  setBackgroundColor(gfx::Color::clearColor());
  scrollView_ = std::make_shared<ui::ScrollView>(gfx::Rect{0, 0, frame.width(), frame.height()});
  scrollView_->setPagingEnabled(true);
  scrollView_->setScrollEnabled(true);
  scrollView_->setScrollsToTop(false);
  scrollView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  scrollView_->setClipsToBounds(false);
  scrollView_->setBackgroundColor(gfx::Color::clearColor());
  // For example, a 28-point-high frame with a count of 1 gives 28-point banners.
  itemviewHeight_ = frame.height() / static_cast<double>(totalScrollingViewCount_);
  addSubview(scrollView_);
  // The first banner enters from below.
  scrollView_->setContentOffset({0, -frame.height()});
}

ZunoAutoScrollVView::~ZunoAutoScrollVView() {
  if (autoScrollTimer_)
    autoScrollTimer_->invalidate();
}

void ZunoAutoScrollVView::layoutSubviews() {
  ui::View::layoutSubviews();
  const gfx::Point offset = scrollView_->contentOffset();
  scrollView_->setFrame({0, 0, bounds().width(), bounds().height()});
  scrollView_->setContentOffset(offset);
}

void ZunoAutoScrollVView::AppendScrollItemView(std::shared_ptr<ui::View> view, uint64_t gifts) {
  BASE_DCHECK_MAIN_THREAD();
  if (!view)
    return;
  receivedGifts_ += gifts;
  arrayScrollView_.push_back(std::move(view));
  // Only waiting banners are capped, oldest first; receivedGifts_ was already raised, so dropped
  // banners stay counted.
  while (arrayScrollView_.size() > kMaxQueued)
    arrayScrollView_.pop_front();
  if (!IsScrolling())
    StartAutoScroll();
}

void ZunoAutoScrollVView::StartAutoScroll() {
  BASE_DCHECK_MAIN_THREAD();
  // Cancels any pending tick so only one is ever scheduled.
  StopAutoScroll();
  std::weak_ptr<ZunoAutoScrollVView> weak =
      std::static_pointer_cast<ZunoAutoScrollVView>(shared_from_this());
  // interval_ stays 0 here, and the `false` argument makes this a single firing; the timer object
  // is kept afterwards, so IsScrolling() stays true until a tick or the destructor stops it.
  autoScrollTimer_ = base::Timer::scheduled(
      interval_, false,
      base::bindWeak(weak,
                     [](ZunoAutoScrollVView& strip, base::Timer&) { strip.onAutoScrollTimer(); }),
      base::RunLoopMode::Default);
}

void ZunoAutoScrollVView::StopAutoScroll() {
  if (autoScrollTimer_)
    autoScrollTimer_->invalidate();
  autoScrollTimer_.reset();
}

void ZunoAutoScrollVView::onAutoScrollTimer() {
  BASE_DCHECK_MAIN_THREAD();
  const double h = itemviewHeight_;
  if (!(h > 0)) {
    // A strip with no height has nowhere to show a banner.
    StopAutoScroll();
    return;
  }
  // Trace with h 28: the starting offset -28 gives floor(-1)+1 = page 0; an offset of 28 gives
  // page 2, and with a count of 1 it needs 3 banners on the strip.
  const int64_t page = static_cast<int64_t>(std::floor(scrollView_->contentOffset().y / h)) + 1;
  int64_t need = page + totalScrollingViewCount_;
  while (need > static_cast<int64_t>(arrayScrollingView_.size())) {
    // Out of banners: the strip goes idle without scrolling, and the next append starts it again.
    if (arrayScrollView_.empty()) {
      StopAutoScroll();
      return;
    }
    auto banner = arrayScrollView_.front();
    arrayScrollView_.pop_front();
    arrayScrollingView_.push_back(banner);
    scrollView_->addSubview(banner);
    ++placedCount_;
    std::weak_ptr<ui::View> weakBanner = banner;
    // Each placed banner fades on its own schedule; the weak pointer keeps a banner already
    // removed from being held alive for the fade.
    base::DispatchQueue::main()->after(kFadeDelay, [weakBanner] {
      if (auto faded = weakBanner.lock())
        ui::View::animate(kFadeDuration, [&] { faded->setAlpha(0); });
    });
    --need;
  }
  layoutScrollViewItem();
  // The animated scroll ends in scrollViewDidEndScrollingAnimation, which continues the cycle.
  scrollView_->setContentOffset({0, static_cast<double>(page) * h}, true);
}

void ZunoAutoScrollVView::layoutScrollViewItem() {
  const double h = itemviewHeight_;
  for (size_t i = 0; i < arrayScrollingView_.size(); ++i)
    arrayScrollingView_[i]->setFrame({0, static_cast<double>(i) * h, bounds().width(), h});
}

void ZunoAutoScrollVView::relayoutViewItemsAfterScroll() {
  const double h = itemviewHeight_;
  // Once the offset reaches the third page (index 2), the top banner is removed and the offset
  // steps back one page without animation; the relayout then shifts every banner up one slot, so
  // what is on screen does not move.
  if (h > 0 && std::floor(scrollView_->contentOffset().y / h) == 2 &&
      !arrayScrollingView_.empty()) {
    arrayScrollingView_.front()->removeFromSuperview();
    arrayScrollingView_.erase(arrayScrollingView_.begin());
    scrollView_->setContentOffset({0, h});
  }
  layoutScrollViewItem();
}

void ZunoAutoScrollVView::scrollViewDidEndScrollingAnimation(ui::ScrollView&) {
  // Trimming comes before the next tick so that tick computes its page from the stepped-back
  // offset.
  relayoutViewItemsAfterScroll();
  StartAutoScroll();
}
