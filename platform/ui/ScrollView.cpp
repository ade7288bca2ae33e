/*
 * Scrolls by moving the bounds origin (the content offset) between offsets derived from the
 * insets, content size and bounds. A private pan recognizer drives dragging, with the content
 * rubber-banding at the edges. When the finger lifts, endDrag picks a target, either a page or a
 * point projected from the velocity, and a display link eases the offset there. Animated
 * setContentOffset uses the same motion path. The main run loop is in Tracking mode from the start
 * of a drag until it ends, or until a deceleration that follows it finishes. The delegate hears of
 * every offset change and every drag and deceleration boundary.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SequenceChecker.h"
#include "platform/gfx/Canvas.h"
#include "platform/ui/DisplayLink.h"

namespace ui {

namespace {
// How far the content follows a drag beyond its edge: half the distance.
constexpr double kRubberBand = 0.5;
// Deceleration: velocity falls by this factor per second (the phone's normal rate, 0.998/ms).
const double kDecay = -std::log(0.998) * 1000;

// A cubic ease-out: t 0.5 gives 0.875, so most of the distance is covered early.
double easeOut(double t) {
  return 1 - std::pow(1 - t, 3);
}
}  // namespace

namespace {
// A scroll view's drag begins only along a direction it can scroll, so that a vertical list
// inside a horizontal pager leaves sideways drags to the pager.
class ScrollPanGestureRecognizer : public PanGestureRecognizer {
 public:
  explicit ScrollPanGestureRecognizer(ScrollView* owner) : owner_(owner) {}
  std::string className() const override { return "ScrollViewPanGestureRecognizer"; }

 protected:
  // A tie, with |x| equal to |y|, counts as vertical. Travel of (12, 5) is horizontal, so a view
  // that cannot scroll sideways fails the pan and leaves it to another recognizer.
  bool acceptsTravel(gfx::Point travel) const override {
    const bool horizontal = std::abs(travel.x) > std::abs(travel.y);
    return horizontal ? owner_->canScrollHorizontally() : owner_->canScrollVertically();
  }

 private:
  ScrollView* owner_;
};
}  // namespace

ScrollView::ScrollView(const gfx::Rect& frame) : View(frame) {
  setClipsToBounds(true);
  // Made here but attached only in didMoveToWindow.
  pan_ = std::make_shared<ScrollPanGestureRecognizer>(this);
}

ScrollView::~ScrollView() {
  if (link_)
    link_->invalidate();
  // A view destroyed mid-drag or mid-deceleration puts the run loop back to Default mode.
  if (dragging_ || decelerating_)
    base::RunLoop::main().setMode(base::RunLoopMode::Default);
}

void ScrollView::didMoveToWindow() {
  BASE_DCHECK_MAIN_THREAD();
  // The recognizer needs this object owned, so it is attached on the first move.
  if (pan_->view().get() != this && !weak_from_this().expired()) {
    std::weak_ptr<View> weak = weak_from_this();
    // The target captures a weak pointer, so the recognizer does not keep the view alive.
    pan_->addTarget([weak](GestureRecognizer& g) {
      if (auto self = std::static_pointer_cast<ScrollView>(weak.lock()))
        self->handlePan(static_cast<PanGestureRecognizer&>(g));
    });
    pan_->setCancelsTouchesInView(true);
    addGestureRecognizer(pan_);
  }
  View::didMoveToWindow();
}

void ScrollView::setScrollEnabled(bool enabled) {
  BASE_DCHECK_MAIN_THREAD();
  scrollEnabled_ = enabled;
  // scrollWheel also checks scrollEnabled_, so disabling stops the wheel too.
  pan_->setEnabled(enabled);
}

void ScrollView::setContentSize(gfx::Size size) {
  BASE_DCHECK_MAIN_THREAD();
  if (size == contentSize_)
    return;
  contentSize_ = size;
  setNeedsLayout();
  // Of its own it draws only the indicators, and those only while the content moves: a list
  // that grows at rest (a row a comment) asks for no redraw of all it covers.
  if (dragging_ || decelerating_ || motion_ != Motion::None)
    setNeedsDisplay();
}

void ScrollView::setContentInset(const gfx::EdgeInsets& insets) {
  BASE_DCHECK_MAIN_THREAD();
  const gfx::EdgeInsets old = contentInset_;
  contentInset_ = insets;
  // Keep the content where it was relative to the new top-left inset when at rest there.
  gfx::Point p = contentOffset();
  // Exact comparisons: only an offset resting at the old inset follows the new one. Top 0 changing
  // to 64 moves an offset of y 0 to -64, while any other offset stays put.
  if (p.y == -old.top)
    p.y = -insets.top;
  if (p.x == -old.left)
    p.x = -insets.left;
  // Not clamped, so the offset can end up beyond the new maximum.
  setContentOffset(p);
}

gfx::Point ScrollView::minContentOffset() const {
  BASE_DCHECK_MAIN_THREAD();
  return {-contentInset_.left, -contentInset_.top};
}

gfx::Point ScrollView::maxContentOffset() const {
  BASE_DCHECK_MAIN_THREAD();
  const gfx::Rect b = bounds();
  const gfx::Point min = minContentOffset();
  // The maximum never falls below the minimum. With content 1000 tall, bounds 667 and no insets,
  // max y is 333. Content shorter than the bounds gives max equal to min.
  return {std::max(min.x, contentSize_.width + contentInset_.right - b.width()),
          std::max(min.y, contentSize_.height + contentInset_.bottom - b.height())};
}

bool ScrollView::canScrollHorizontally() const {
  BASE_DCHECK_MAIN_THREAD();
  // alwaysBounce lets short content be dragged and rubber-banded.
  return alwaysBounceHorizontal_ || maxContentOffset().x > minContentOffset().x;
}

bool ScrollView::canScrollVertically() const {
  BASE_DCHECK_MAIN_THREAD();
  return alwaysBounceVertical_ || maxContentOffset().y > minContentOffset().y;
}

gfx::Point ScrollView::clampOffset(gfx::Point p) const {
  const gfx::Point lo = minContentOffset(), hi = maxContentOffset();
  return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

void ScrollView::setContentOffset(gfx::Point offset) {
  BASE_DCHECK_MAIN_THREAD();
  if (offset == contentOffset())
    return;
  gfx::Rect b = bounds();
  b.origin = offset;
  setBounds(b);
  // Keeps the view alive through the delegate call.
  auto keep = shared_from_this();
  contentOffsetDidChange();
  if (auto d = delegate())
    d->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(gfx::Point offset, bool animated) {
  BASE_DCHECK_MAIN_THREAD();
  // Any running motion stops first, even for an animated change. The delegate hears no end of it.
  stopScrolling();
  if (!animated || offset == contentOffset()) {
    setContentOffset(offset);
    return;
  }
  startMotion(Motion::Animating, offset, kSnapDuration);
}

void ScrollView::scrollRectToVisible(const gfx::Rect& rect, bool animated) {
  BASE_DCHECK_MAIN_THREAD();
  const gfx::Rect b = bounds();
  gfx::Point p = contentOffset();
  // When the rect is wider than the bounds, the min-edge test comes second and wins. With bounds x
  // 0...320 at rest, rect 300...400 gives p.x 80.
  if (rect.maxX() > b.maxX())
    p.x = rect.maxX() - b.width();
  if (rect.minX() < p.x)
    p.x = rect.minX();
  if (rect.maxY() > b.maxY())
    p.y = rect.maxY() - b.height();
  if (rect.minY() < p.y)
    p.y = rect.minY();
  setContentOffset(clampOffset(p), animated);
}

bool ScrollView::scrollWheel(gfx::Point point, double delta) {
  BASE_DCHECK_MAIN_THREAD();
  (void)point;
  // The wheel scrolls vertically only, and the point is ignored.
  if (!scrollEnabled_ || dragging_ || delta == 0 || !canScrollVertically())
    return false;
  const gfx::Point from = contentOffset();
  // A positive delta moves the offset up, towards the top of the content.
  const gfx::Point to = clampOffset({from.x, from.y - delta * kWheelStep});
  // Already at the edge: answers false so the wheel counts as unhandled.
  if (to == from)
    return false;
  stopScrolling();
  setContentOffset(to);
  return true;
}

void ScrollView::stopScrolling() {
  BASE_DCHECK_MAIN_THREAD();
  if (motion_ == Motion::None)
    return;
  // decelerating_ is cleared here too, without any delegate call.
  motion_ = Motion::None;
  decelerating_ = false;
  if (link_)
    link_->setPaused(true);
}

void ScrollView::handlePan(PanGestureRecognizer& pan) {
  auto keep = shared_from_this();
  switch (pan.state()) {
    case GestureState::Began: {
      // A deceleration interrupted by a new drag is reported as ended before the drag begins.
      const bool wasDecelerating = decelerating_;
      stopScrolling();
      if (wasDecelerating) {
        if (auto d = delegate())
          d->scrollViewDidEndDecelerating(*this);
      }
      tracking_ = dragging_ = true;
      dragStart_ = contentOffset();
      // Tracking mode lasts until endDrag, or until finishMotion for a deceleration.
      base::RunLoop::main().setMode(base::RunLoopMode::Tracking);
      if (auto d = delegate())
        d->scrollViewWillBeginDragging(*this);
      // Falls through so the Began event also positions the content.
      [[fallthrough]];
    }
    case GestureState::Changed: {
      // The finger's travel on screen; the content follows it (half-way beyond the edges).
      const gfx::Point lo = minContentOffset(), hi = maxContentOffset();
      // With min 0 and start 0, a finger moving down 100 points gives -100, which bounces_ halves
      // to -50 and which otherwise stops at 0. An axis that cannot scroll keeps its start.
      auto follow = [&](double start, double delta, double min, double max, bool axis) {
        if (!axis)
          return start;
        double v = start - delta;
        if (v < min)
          v = bounces_ ? min - (min - v) * kRubberBand : min;
        if (v > max)
          v = bounces_ ? max + (v - max) * kRubberBand : max;
        return v;
      };
      // The translation since the drag began, in window coordinates. It is subtracted because
      // moving the finger down reveals content above.
      const gfx::Point raw = pan.translationInView(nullptr);
      setContentOffset({follow(dragStart_.x, raw.x, lo.x, hi.x, canScrollHorizontally()),
                        follow(dragStart_.y, raw.y, lo.y, hi.y, canScrollVertically())});
      break;
    }
    case GestureState::Ended: {
      const gfx::Point v = pan.velocityInView(nullptr);
      // Negated to turn finger velocity into offset velocity.
      endDrag({-v.x, -v.y});
      break;
    }
    case GestureState::Cancelled:
    case GestureState::Failed:
      // A cancelled or failed pan still ends the drag with zero velocity, so content past an edge
      // settles back.
      endDrag({0, 0});
      break;
    case GestureState::Possible:
      break;
  }
}

void ScrollView::endDrag(gfx::Point velocity) {
  // Repeated ends do nothing after the first.
  if (!dragging_)
    return;
  auto keep = shared_from_this();
  tracking_ = dragging_ = false;
  // An axis that cannot scroll gets no velocity.
  if (!canScrollHorizontally())
    velocity.x = 0;
  if (!canScrollVertically())
    velocity.y = 0;
  const gfx::Point current = contentOffset();
  gfx::Point target;
  if (paging_) {
    const gfx::Size page = bounds().size;
    // Starts from the page where the drag began; a release faster than kFlickVelocity moves one
    // page that way. Slower releases take the page nearest the offset now: with page 320, start 0
    // and offset 200, round(0.625) gives page 1, offset 320.
    auto snap = [&](double start, double now, double v, double pageSize, double max) {
      if (pageSize <= 0)
        return now;
      double index = std::round(start / pageSize);
      if (v > kFlickVelocity)
        index += 1;
      else if (v < -kFlickVelocity)
        index -= 1;
      else
        index = std::round(now / pageSize);
      // The last index fits within max, and 1e-9 keeps floor from dropping a whole ratio computed
      // a hair low. With max 640 and page 320, last is 2; with max 500, last is 1, so the target
      // is 320.
      const double last = std::floor(std::max(0.0, max) / pageSize + 1e-9);
      return std::clamp(index, 0.0, last) * pageSize;
    };
    const gfx::Point hi = maxContentOffset();
    target = {snap(dragStart_.x, current.x, velocity.x, page.width, hi.x),
              snap(dragStart_.y, current.y, velocity.y, page.height, hi.y)};
  } else {
    // kDecay is about 2.002, so a velocity of 1000 points per second projects roughly 500 points
    // further, clamped to the offset range.
    target = clampOffset({current.x + velocity.x / kDecay, current.y + velocity.y / kDecay});
  }
  // The delegate may move the target, and what follows uses its choice.
  if (auto d = delegate())
    d->scrollViewWillEndDragging(*this, velocity, &target);
  // A target within half a point means no deceleration: the offset jumps there and Default mode
  // returns at once.
  const bool decelerate = std::hypot(target.x - current.x, target.y - current.y) > 0.5;
  if (auto d = delegate())
    d->scrollViewDidEndDragging(*this, decelerate);
  if (!decelerate) {
    if (target != current)
      setContentOffset(target);
    base::RunLoop::main().setMode(base::RunLoopMode::Default);
    return;
  }
  decelerating_ = true;
  if (auto d = delegate())
    d->scrollViewWillBeginDecelerating(*this);
  double duration = kSnapDuration;
  // Content released beyond an edge, or any paged release, animates for kSnapDuration.
  const bool beyondEdge = clampOffset(current) != current;
  if (!paging_ && !beyondEdge) {
    // The duration is log(speed / 10) / kDecay, clamped to kSnapDuration...2.5. A speed of 100
    // gives about 1.15 s; 1000 gives about 2.3 s.
    const double speed = std::hypot(velocity.x, velocity.y);
    // Long enough for the speed to fall away, never endless.
    duration =
        speed > 0 ? std::clamp(std::log(speed / 10.0) / kDecay, kSnapDuration, 2.5) : kSnapDuration;
  }
  startMotion(Motion::Decelerating, target, duration);
}

void ScrollView::startMotion(Motion kind, gfx::Point target, double duration) {
  motion_ = kind;
  // Starts from the offset now, so a motion restarted mid-way continues from wherever the content
  // is.
  motionFrom_ = contentOffset();
  motionTo_ = target;
  motionStart_ = base::Clock::current().monotonic();
  motionDuration_ = duration;
  // One display link is made on first use and reused. Its callback holds only a weak pointer.
  if (!link_) {
    std::weak_ptr<View> weak = weak_from_this();
    link_ = DisplayLink::make([weak](DisplayLink&) {
      if (auto self = std::static_pointer_cast<ScrollView>(weak.lock()))
        self->tick();
    });
  }
  link_->start();
}

void ScrollView::tick() {
  if (motion_ == Motion::None)
    return;
  auto keep = shared_from_this();
  // The 1e-6 floor avoids dividing by zero, so a zero duration finishes on the first tick.
  const double t = std::clamp(
      (base::Clock::current().monotonic() - motionStart_) / std::max(1e-6, motionDuration_), 0.0,
      1.0);
  const double e = easeOut(t);
  setContentOffset({motionFrom_.x + (motionTo_.x - motionFrom_.x) * e,
                    motionFrom_.y + (motionTo_.y - motionFrom_.y) * e});
  if (t >= 1)
    finishMotion();
}

void ScrollView::finishMotion() {
  const Motion kind = motion_;
  // Cleared and the link paused before the last offset is set, so a later tick does nothing.
  motion_ = Motion::None;
  if (link_)
    link_->setPaused(true);
  setContentOffset(motionTo_);
  if (kind == Motion::Decelerating) {
    decelerating_ = false;
    base::RunLoop::main().setMode(base::RunLoopMode::Default);
    if (auto d = delegate())
      d->scrollViewDidEndDecelerating(*this);
  } else if (kind == Motion::Animating) {
    if (auto d = delegate())
      d->scrollViewDidEndScrollingAnimation(*this);
  }
}

// Indicators only while the content moves, as thin dark bars.
std::optional<gfx::Rect> ScrollView::indicator(bool vertical) const {
  const gfx::Rect b = bounds();
  const double seen = vertical ? b.height() : b.width();
  const double content = vertical ? contentSize_.height : contentSize_.width;
  // No indicator at rest, when that axis is turned off, or when the content fits.
  if (!(dragging_ || decelerating_ || motion_ != Motion::None) ||
      !(vertical ? showsVertical_ : showsHorizontal_) || content <= seen)
    return std::nullopt;
  // The length is seen * seen / content, at least 20: bounds 667 tall over content 2000 gives
  // about 222. An offset halfway, 666.5, places it at 666.5 + (667 - 222.4) * 0.5, about 889.
  const double length = std::max(20.0, seen * seen / content);
  const double offset = vertical ? b.y() : b.x();
  const double at = offset + (seen - length) * std::clamp(offset / (content - seen), 0.0, 1.0);
  // A 2.5-point bar, 5 points in from the far edge, in bounds coordinates, so it stays in view as
  // the content moves.
  return vertical ? gfx::Rect{b.maxX() - 5, at, 2.5, length}
                  : gfx::Rect{at, b.maxY() - 5, length, 2.5};
}

bool ScrollView::drawsOwnContent() const {
  // The view has content of its own only while an indicator shows.
  return indicator(true) || indicator(false);
}

void ScrollView::draw(gfx::Canvas& canvas) {
  BASE_DCHECK_MAIN_THREAD();
  canvas.setFillColor(gfx::Color::fromWhite(0, 0.35));
  for (const auto& bar : {indicator(true), indicator(false)}) {
    if (bar)
      canvas.fill(gfx::Path::roundedRect(*bar, 1.25));
  }
}

}  // namespace ui
