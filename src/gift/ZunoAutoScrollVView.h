#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Timer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

// A strip that shows queued banner views one after another: each new banner rises from below
// and pushes the previous one up and out; every banner fades out 3 s after it was placed, and a
// banner leaves the strip when it is recycled as the first of three placed ones. Banners
// appended while the strip scrolls wait in a bounded queue (the oldest waiting ones give way in
// a burst).
//
// States: idle (no tick timer) and scrolling (tick timer present, also after it fired, until a
// tick finds nothing to place). The tick waits while the strip is dragged (default run-loop
// mode only). Main thread only.
//
//   auto strip = ZunoAutoScrollVView::make({0, height - 84, width, 28}, 1);
//   strip->AppendScrollItemView(banner);
class ZunoAutoScrollVView : public ui::View, public ui::ScrollViewDelegate {
 public:
  static constexpr double kFadeDelay = 3.0;
  static constexpr double kFadeDuration = 0.5;
  static constexpr size_t kMaxQueued = 50;

  static std::shared_ptr<ZunoAutoScrollVView> make(const gfx::Rect& frame, int64_t subViewCount);
  ZunoAutoScrollVView(const gfx::Rect& frame, int64_t subViewCount);
  ~ZunoAutoScrollVView() override;
  std::string className() const override { return "ZunoAutoScrollVView"; }

  // `gifts`: how many received gift sends the banner stands for (counted in receivedGifts()).
  void AppendScrollItemView(std::shared_ptr<ui::View> view, uint64_t gifts = 1);
  void StartAutoScroll();
  void StopAutoScroll();
  bool IsScrolling() const { return autoScrollTimer_ != nullptr; }
  void onAutoScrollTimer();
  void relayoutViewItemsAfterScroll();
  void layoutScrollViewItem();

  std::shared_ptr<ui::ScrollView> scrollView() const { return scrollView_; }
  const std::deque<std::shared_ptr<ui::View>>& arrayScrollView() const { return arrayScrollView_; }
  const std::vector<std::shared_ptr<ui::View>>& arrayScrollingView() const {
    return arrayScrollingView_;
  }
  double itemviewHeight() const { return itemviewHeight_; }
  // Banners placed on the strip since it was made (waiting ones not counted).
  uint64_t placedCount() const { return placedCount_; }
  // Gift sends handed to the strip since it was made: placed, waiting, or given way in a burst.
  uint64_t receivedGifts() const { return receivedGifts_; }
  gfx::Size itemviewSize() const { return {bounds().width(), itemviewHeight_}; }

  void layoutSubviews() override;
  void scrollViewDidEndScrollingAnimation(ui::ScrollView& scrollView) override;

 private:
  std::shared_ptr<ui::ScrollView> scrollView_;
  std::deque<std::shared_ptr<ui::View>> arrayScrollView_;
  std::vector<std::shared_ptr<ui::View>> arrayScrollingView_;
  std::shared_ptr<base::Timer> autoScrollTimer_;
  double interval_ = 0;
  int64_t totalScrollingViewCount_ = 1;
  double itemviewHeight_ = 0;
  uint64_t placedCount_ = 0;
  uint64_t receivedGifts_ = 0;
};
