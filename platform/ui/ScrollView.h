#pragma once

#include <memory>
#include <optional>

#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/View.h"

namespace ui {

class DisplayLink;
class ScrollView;

// All optional.
class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView& /*scrollView*/) {}
  virtual void scrollViewWillBeginDragging(ScrollView& /*scrollView*/) {}
  // `target` may be changed to end the deceleration elsewhere.
  virtual void scrollViewWillEndDragging(ScrollView& /*scrollView*/,
                                         gfx::Point /*velocity*/,
                                         gfx::Point* /*target*/) {}
  virtual void scrollViewDidEndDragging(ScrollView& /*scrollView*/, bool /*willDecelerate*/) {}
  virtual void scrollViewWillBeginDecelerating(ScrollView& /*scrollView*/) {}
  virtual void scrollViewDidEndDecelerating(ScrollView& /*scrollView*/) {}
  virtual void scrollViewDidEndScrollingAnimation(ScrollView& /*scrollView*/) {}
};

// A view whose bounds origin (the content offset) moves with a drag over content of a given
// size. After a drag it decelerates, snaps to pages when paging is on, and springs back from
// beyond the edges when it bounces. Motion runs on a display link, so the clock drives it.
class ScrollView : public View {
 public:
  static constexpr double kSnapDuration = 0.3;
  // Points per second below which a drag's end does not throw the content.
  static constexpr double kFlickVelocity = 300;

  explicit ScrollView(const gfx::Rect& frame = {});
  ~ScrollView() override;
  std::string className() const override { return "ScrollView"; }

  gfx::Point contentOffset() const { return bounds().origin; }
  void setContentOffset(gfx::Point offset);
  // Animated: 0.3 s, then didEndScrollingAnimation.
  void setContentOffset(gfx::Point offset, bool animated);
  gfx::Size contentSize() const { return contentSize_; }
  void setContentSize(gfx::Size size);
  gfx::EdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(const gfx::EdgeInsets& insets);
  gfx::EdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
  void setScrollIndicatorInsets(const gfx::EdgeInsets& insets) { indicatorInsets_ = insets; }
  bool isPagingEnabled() const { return paging_; }
  void setPagingEnabled(bool paging) { paging_ = paging; }
  bool bounces() const { return bounces_; }
  void setBounces(bool bounces) { bounces_ = bounces; }
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool on) { alwaysBounceVertical_ = on; }
  bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
  void setAlwaysBounceHorizontal(bool on) { alwaysBounceHorizontal_ = on; }
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled);
  bool showsVerticalScrollIndicator() const { return showsVertical_; }
  void setShowsVerticalScrollIndicator(bool on) { showsVertical_ = on; }
  bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
  void setShowsHorizontalScrollIndicator(bool on) { showsHorizontal_ = on; }
  bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool on) { scrollsToTop_ = on; }
  std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

  bool isTracking() const { return tracking_; }
  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }
  std::shared_ptr<PanGestureRecognizer> panGestureRecognizer() const { return pan_; }

  // Offsets the content can rest at (insets included).
  gfx::Point minContentOffset() const;
  gfx::Point maxContentOffset() const;
  // Whether the content can move that way (larger than the bounds, or always bouncing).
  bool canScrollHorizontally() const;
  bool canScrollVertically() const;
  // Scrolls the least needed to show `rect` (content coordinates).
  void scrollRectToVisible(const gfx::Rect& rect, bool animated);
  // Stops any motion where it is.
  void stopScrolling();

  void didMoveToWindow() override;
  void draw(gfx::Canvas& canvas) override;
  // Only while an indicator shows: a list of floating rows at rest parts no layers.
  bool drawsOwnContent() const override;
  // A wheel turn over the content scrolls it up and down by kWheelStep points a step, within
  // the edges (no bounce), as a desktop user expects. A view that cannot scroll that way, or
  // is already at the edge the turn goes to, leaves the turn to the views around it.
  static constexpr double kWheelStep = 40;
  bool scrollWheel(gfx::Point point, double delta) override;

 protected:
  // Subclasses hear about every offset change (before the delegate).
  virtual void contentOffsetDidChange() {}

 private:
  enum class Motion { None, Decelerating, Animating };
  void handlePan(PanGestureRecognizer& pan);
  void endDrag(gfx::Point velocity);
  void startMotion(Motion kind, gfx::Point target, double duration);
  void tick();
  void finishMotion();
  gfx::Point clampOffset(gfx::Point p) const;
  // Where the vertical or horizontal indicator goes now (none while the content rests).
  std::optional<gfx::Rect> indicator(bool vertical) const;

  gfx::Size contentSize_;
  gfx::EdgeInsets contentInset_;
  gfx::EdgeInsets indicatorInsets_;
  bool paging_ = false;
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool alwaysBounceHorizontal_ = false;
  bool scrollEnabled_ = true;
  bool showsVertical_ = true;
  bool showsHorizontal_ = true;
  bool scrollsToTop_ = true;
  std::weak_ptr<ScrollViewDelegate> delegate_;
  std::shared_ptr<PanGestureRecognizer> pan_;
  bool tracking_ = false;
  bool dragging_ = false;
  bool decelerating_ = false;
  gfx::Point dragStart_;
  Motion motion_ = Motion::None;
  gfx::Point motionFrom_;
  gfx::Point motionTo_;
  double motionStart_ = 0;
  double motionDuration_ = 0;
  std::shared_ptr<DisplayLink> link_;
};

}  // namespace ui
