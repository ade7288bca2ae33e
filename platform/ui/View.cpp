/*
 * Implements the view tree. Views are owned through shared pointers by their superview, which each
 * child points back to with a raw pointer. Model geometry is bounds, center, anchor point and
 * transform, and the frame is derived from them. Animatable setters report old values to the
 * shared Animator, which may install presentation overrides that drawing and extent calculations
 * read instead of the model. setNeedsLayout marks the ancestor chain for layoutIfNeeded to walk.
 * setNeedsDisplay turns a change into a window rectangle in the view's layers, or into a composite
 * request for floating views shown apart over video. Hit testing, conversion, gestures and
 * animations build on the same transforms.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>
#include <unordered_map>

#include "platform/base/RunLoop.h"
#include "platform/base/SequenceChecker.h"
#include "platform/gfx/Canvas.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Constraint.h"
#include "platform/ui/ConstraintMaker.h"
#include "platform/ui/FrameSource.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TypeName.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
// Magnitudes below 1e-9 print as 0, so rounding noise or a negative zero shows as "0"; 0.5 prints
// "0.5" and 100 prints "100".
std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", std::abs(v) < 1e-9 ? 0.0 : v);
  return buf;
}

// The cancels of the views that lie over a page. They are few at a time, so they are kept here
// rather than in every view: a flying comment's label is a view too, and must stay small.
std::unordered_map<const View*, std::function<void()>>& coverCancels() {
  // Allocated once and never freed, so destructors that run late, during program exit, can still
  // erase their entry.
  static auto* cancels = new std::unordered_map<const View*, std::function<void()>>();
  return *cancels;
}
}  // namespace

// Bounds start at the origin with the frame's size, and the center comes from the anchor point.
// For example, frame (10, 20, 100, 50) with anchor (0.5, 0.5) gives center (60, 45).
View::View(const gfx::Rect& frame) {
  bounds_ = {0, 0, frame.width(), frame.height()};
  center_ = {frame.x() + frame.width() * anchorPoint_.x,
             frame.y() + frame.height() * anchorPoint_.y};
}

// Subviews may outlive this view through other owners, so their raw back-pointers are cleared to
// leave them as roots.
View::~View() {
  if (hasCancel_)
    coverCancels().erase(this);
  Animator::shared().viewDestroyed(this);
  forgetFirstResponder(this);
  for (auto& sub : subviews_)
    sub->superview_ = nullptr;
}

std::shared_ptr<View> View::make(const gfx::Rect& frame) {
  return std::make_shared<View>(frame);
}

std::string View::className() const {
  BASE_DCHECK_MAIN_THREAD();
  // Uses the dynamic type, so subclasses that do not override className still report their own
  // name.
  return unqualifiedTypeName(typeid(*this));
}

std::string View::description() const {
  BASE_DCHECK_MAIN_THREAD();
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  // The frame is the model frame, not the presentation one, so an animation in flight shows its
  // end values.
  const gfx::Rect f = frame();
  std::string text = "<" + className() + ": " + address + "; frame = (" + number(f.x()) + " " +
                     number(f.y()) + "; " + number(f.width()) + " " + number(f.height()) + ")";
  if (!transform_.isIdentity()) {
    text += "; transform = [" + number(transform_.a) + ", " + number(transform_.b) + ", " +
            number(transform_.c) + ", " + number(transform_.d) + ", " + number(transform_.tx) +
            ", " + number(transform_.ty) + "]";
  }
  if (clipsToBounds_)
    text += "; clipsToBounds = YES";
  if (alpha_ != 1)
    text += "; alpha = " + number(alpha_);
  if (hidden_)
    text += "; hidden = YES";
  if (!userInteractionEnabled_)
    text += "; userInteractionEnabled = NO";
  if (tag_ != 0)
    text += "; tag = " + std::to_string(tag_);
  return text + ">";
}

// --- geometry

gfx::AffineTransform View::toSuperviewTransform() const {
  BASE_DCHECK_MAIN_THREAD();
  // Moves the anchor point of the bounds to the origin, applies the transform, then moves to the
  // center. With bounds (0, 0, 100, 50), anchor (0.5, 0.5), center (60, 45) and identity, bounds
  // point (0, 0) maps to (10, 20).
  const double ox = bounds_.x() + anchorPoint_.x * bounds_.width();
  const double oy = bounds_.y() + anchorPoint_.y * bounds_.height();
  return gfx::AffineTransform::translation(-ox, -oy)
      .concat(transform_)
      .concat(gfx::AffineTransform::translation(center_.x, center_.y));
}

gfx::Rect View::frame() const {
  BASE_DCHECK_MAIN_THREAD();
  // With a rotation or scale, this is the bounding box of the transformed bounds, so it can be
  // larger than the bounds.
  return toSuperviewTransform().apply(bounds_);
}

void View::setFrame(const gfx::Rect& frame) {
  BASE_DCHECK_MAIN_THREAD();
  // Standardizing flips negative widths or heights first, so the size written to the bounds is
  // never negative.
  const gfx::Rect f = frame.standardized();
  // With a non-identity transform the frame is derived, so only the center moves and the bounds
  // size stays.
  if (transform_.isIdentity()) {
    gfx::Rect b = bounds_;
    b.size = f.size;
    setBounds(b);
  }
  setCenter({f.x() + f.width() * anchorPoint_.x, f.y() + f.height() * anchorPoint_.y});
}

void View::setBounds(const gfx::Rect& bounds) {
  BASE_DCHECK_MAIN_THREAD();
  if (bounds == bounds_)
    return;
  const AnimationValue old = animationValue(AnimatableProperty::Bounds);
  const gfx::Size oldSize = bounds_.size;
  // Marking before and after the assignment redraws both the old and the new area.
  setNeedsDisplay();  // where it was
  bounds_ = bounds;
  changeProperty(AnimatableProperty::Bounds, old);
  // Autoresizing and boundsSizeDidChange run only when the size changes; a bare origin change only
  // scrolls the content.
  if (oldSize != bounds_.size) {
    if (autoresizesSubviews_)
      applyAutoresizing(oldSize);
    boundsSizeDidChange(oldSize);
  }
  setNeedsLayout();
  setNeedsDisplay();
}

void View::setCenter(gfx::Point center) {
  BASE_DCHECK_MAIN_THREAD();
  if (center == center_)
    return;
  const AnimationValue old = animationValue(AnimatableProperty::Center);
  // A move redraws through setNeedsDisplayForMove, so a floating view shown apart is only placed
  // anew rather than repainted.
  setNeedsDisplayForMove();  // where it was
  center_ = center;
  changeProperty(AnimatableProperty::Center, old);
  setNeedsDisplayForMove();
}

void View::setTransform(const gfx::AffineTransform& transform) {
  BASE_DCHECK_MAIN_THREAD();
  if (transform == transform_)
    return;
  const AnimationValue old = animationValue(AnimatableProperty::Transform);
  setNeedsDisplayForMove();  // where it was
  transform_ = transform;
  changeProperty(AnimatableProperty::Transform, old);
  setNeedsDisplayForMove();
}

void View::setAnchorPoint(gfx::Point anchor) {
  BASE_DCHECK_MAIN_THREAD();
  setNeedsDisplayForMove();  // where it was
  // Not reported to the Animator, so it is never animated; since the center stays, changing the
  // anchor moves the frame.
  anchorPoint_ = anchor;
  setNeedsDisplayForMove();
}

void View::setCancel(std::function<void()> cancel) {
  BASE_DCHECK_MAIN_THREAD();
  // The flag spares the destructor and runCancel a map lookup for the many views that never set a
  // cancel.
  hasCancel_ = bool(cancel);
  if (cancel)
    coverCancels()[this] = std::move(cancel);
  else
    coverCancels().erase(this);
}

bool View::runCancel() {
  BASE_DCHECK_MAIN_THREAD();
  if (!hasCancel_)
    return false;
  // The cancel may drop the view, and with it the cancel itself.
  auto cancel = coverCancels().at(this);
  // Returns true once the cancel has run, even if the cancel removed this view.
  cancel();
  return true;
}

void View::setAlpha(double alpha) {
  BASE_DCHECK_MAIN_THREAD();
  // Clamping comes before the comparison, so setAlpha(1.5) on a view already at 1 changes nothing
  // and records no animation.
  alpha = std::clamp(alpha, 0.0, 1.0);
  if (alpha == alpha_)
    return;
  const AnimationValue old = animationValue(AnimatableProperty::Alpha);
  alpha_ = alpha;
  changeProperty(AnimatableProperty::Alpha, old);
  setNeedsDisplayForMove();
}

void View::setHidden(bool hidden) {
  BASE_DCHECK_MAIN_THREAD();
  if (hidden == hidden_)
    return;
  // One of the two marks does the work each way: setNeedsDisplay skips hidden views, so hiding
  // redraws through this call and showing through the later one.
  setNeedsDisplayForMove();  // while it can still be seen
  hidden_ = hidden;
  if (hidden) {
    // A hidden text field cannot keep typing focus.
    if (auto* responder = currentFirstResponder()) {
      // The responder is resigned only if it is this view or lies below it.
      if (auto* v = dynamic_cast<View*>(responder); v && v->isDescendantOf(this)) {
        v->resignFirstResponder();
      }
    }
  }
  setNeedsDisplay();
}

std::shared_ptr<View> View::viewWithTag(int64_t tag) {
  BASE_DCHECK_MAIN_THREAD();
  // Preorder depth-first search: this view first, then each subview in back-to-front order,
  // returning the first match.
  if (tag_ == tag)
    return shared_from_this();
  for (auto& sub : subviews_) {
    if (auto found = sub->viewWithTag(tag))
      return found;
  }
  return nullptr;
}

void View::setBackgroundColor(std::optional<gfx::Color> color) {
  BASE_DCHECK_MAIN_THREAD();
  if (color == backgroundColor_)
    return;
  // An absent colour is recorded for animation as clear, so fading to or from no background
  // animates through transparency.
  const AnimationValue old = animationValue(AnimatableProperty::BackgroundColor);
  backgroundColor_ = color;
  changeProperty(AnimatableProperty::BackgroundColor, old);
  setNeedsDisplay();
}

void View::setCornerRadius(double radius) {
  BASE_DCHECK_MAIN_THREAD();
  // A negative radius becomes 0, which draws square corners.
  cornerRadius_ = std::max(0.0, radius);
  setNeedsDisplay();
}
void View::setBorderWidth(double width) {
  BASE_DCHECK_MAIN_THREAD();
  borderWidth_ = std::max(0.0, width);
  setNeedsDisplay();
}
void View::setBorderColor(gfx::Color color) {
  BASE_DCHECK_MAIN_THREAD();
  borderColor_ = color;
  setNeedsDisplay();
}
void View::setClipsToBounds(bool clips) {
  BASE_DCHECK_MAIN_THREAD();
  clipsToBounds_ = clips;
  setNeedsDisplay();
}
void View::setMask(std::optional<MaskShape> mask) {
  BASE_DCHECK_MAIN_THREAD();
  mask_ = std::move(mask);
  setNeedsDisplay();
}
void View::setShadowColor(gfx::Color color) {
  BASE_DCHECK_MAIN_THREAD();
  shadowColor_ = color;
  setNeedsDisplay();
}
void View::setShadowOpacity(double opacity) {
  BASE_DCHECK_MAIN_THREAD();
  shadowOpacity_ = std::clamp(opacity, 0.0, 1.0);
  setNeedsDisplay();
}
void View::setShadowOffset(gfx::Size offset) {
  BASE_DCHECK_MAIN_THREAD();
  shadowOffset_ = offset;
  setNeedsDisplay();
}
void View::setShadowRadius(double radius) {
  BASE_DCHECK_MAIN_THREAD();
  shadowRadius_ = std::max(0.0, radius);
  setNeedsDisplay();
}

void View::setContentMode(ContentMode mode) {
  BASE_DCHECK_MAIN_THREAD();
  contentMode_ = mode;
  setNeedsDisplay();
}

gfx::Color View::tintColor() const {
  BASE_DCHECK_MAIN_THREAD();
  // Takes the nearest tint set on this view or an ancestor; with none in the chain, a fixed
  // default colour comes back.
  for (const View* v = this; v; v = v->superview_) {
    if (v->tintColor_)
      return *v->tintColor_;
  }
  return gfx::Color(0, 122 / 255.0, 1.0);
}

void View::setTintColor(std::optional<gfx::Color> color) {
  BASE_DCHECK_MAIN_THREAD();
  tintColor_ = color;
  setNeedsDisplay();
}

void View::changeProperty(AnimatableProperty property, const AnimationValue& oldValue) {
  // weak_from_this is empty while a constructor runs and for views not owned by a shared pointer,
  // so no animation is recorded for them.
  if (weak_from_this().expired())
    return;  // still being constructed
  // An assignment that leaves the animatable value equal, such as a colour equal after conversion,
  // does not reach the Animator.
  if (oldValue == animationValue(property))
    return;
  Animator::shared().propertyChanged(*this, property, oldValue);
}

void View::applyAutoresizing(gfx::Size oldSize) {
  // Positive deltas when the bounds grow, negative when they shrink.
  const double dw = bounds_.width() - oldSize.width;
  const double dh = bounds_.height() - oldSize.height;
  // Shares `delta` among the flexible parts of one axis in proportion to their sizes.
  auto distribute = [](double delta, double oldTotal, bool flexA, double a, bool flexB, double b,
                       bool flexC, double c, double* na, double* nb) {
    (void)oldTotal;
    // Only the flexible parts share the delta. For example, with width 100 growing to 200, x 20,
    // fixed width 60, right margin 20, and flexible left and right margins: weight 40, new left 20
    // + 100 × 20 / 40 = 70, width stays 60, and the right margin takes the other 50.
    double weight = (flexA ? a : 0) + (flexB ? b : 0) + (flexC ? c : 0);
    const int count = int(flexA) + int(flexB) + int(flexC);
    *na = a;
    *nb = b;
    if (count == 0)
      return;
    // If every flexible part has zero size, the delta is split evenly by count. The third, right
    // or bottom, part's share is implied by what the first two leave.
    if (weight <= 0) {
      if (flexA)
        *na = a + delta / count;
      if (flexB)
        *nb = b + delta / count;
      return;
    }
    if (flexA)
      *na = a + delta * a / weight;
    if (flexB)
      *nb = b + delta * b / weight;
  };
  for (auto& sub : subviews_) {
    const uint32_t m = sub->autoresizingMask_;
    if (m == AutoresizingNone)
      continue;
    gfx::Rect f = sub->frame();
    double left, width, top, height;
    distribute(dw, oldSize.width, m & AutoresizingFlexibleLeftMargin, f.x(),
               m & AutoresizingFlexibleWidth, f.width(), m & AutoresizingFlexibleRightMargin,
               oldSize.width - f.maxX(), &left, &width);
    distribute(dh, oldSize.height, m & AutoresizingFlexibleTopMargin, f.y(),
               m & AutoresizingFlexibleHeight, f.height(), m & AutoresizingFlexibleBottomMargin,
               oldSize.height - f.maxY(), &top, &height);
    // A shrink can push a flexible width below zero, so the width and height are clamped at 0.
    sub->setFrame({left, top, std::max(0.0, width), std::max(0.0, height)});
  }
}

// --- tree

Window* View::window() const {
  BASE_DCHECK_MAIN_THREAD();
  const View* v = this;
  while (true) {
    if (!v->superview_)
      break;
    v = v->superview_;
  }
  // A view is in a window only if its topmost ancestor is a Window; a detached subtree gives null.
  return dynamic_cast<Window*>(const_cast<View*>(v));
}

std::shared_ptr<Window> View::windowShared() const {
  BASE_DCHECK_MAIN_THREAD();
  Window* w = window();
  // Shares ownership with the tree's existing owner of the window rather than making a new one.
  return w ? std::static_pointer_cast<Window>(w->shared_from_this()) : nullptr;
}

bool View::isDescendantOf(const View* view) const {
  BASE_DCHECK_MAIN_THREAD();
  // A view counts as its own descendant, so passing this returns true.
  for (const View* v = this; v; v = v->superview_) {
    if (v == view)
      return true;
  }
  return false;
}

void View::addSubview(std::shared_ptr<View> view) {
  BASE_DCHECK_MAIN_THREAD();
  // SIZE_MAX is clamped to the end of the list in insertAt, so the view lands frontmost.
  insertSubview(std::move(view), SIZE_MAX);
}

void View::insertSubview(std::shared_ptr<View> view, size_t index) {
  BASE_DCHECK_MAIN_THREAD();
  // Adding an ancestor would make a cycle, so such calls, null and self are ignored.
  if (!view || view.get() == this || isDescendantOf(view.get()))
    return;  // no cycles
  insertAt(std::move(view), index);
}

void View::insertSubviewBelow(std::shared_ptr<View> view, const View* sibling) {
  BASE_DCHECK_MAIN_THREAD();
  auto it = std::find_if(subviews_.begin(), subviews_.end(),
                         [&](const auto& s) { return s.get() == sibling; });
  size_t index = it == subviews_.end() ? SIZE_MAX : size_t(it - subviews_.begin());
  if (view && view->superview_ == this && index != SIZE_MAX) {
    auto own = std::find(subviews_.begin(), subviews_.end(), view);
    // If the view is already a child in front of the target slot, removing it first shifts the
    // sibling down. For example, with [A, B, C], moving A below C makes the index 2 become 1,
    // giving [B, A, C].
    if (own - subviews_.begin() < static_cast<std::ptrdiff_t>(index))
      --index;
  }
  insertSubview(std::move(view), index);
}

void View::insertSubviewAbove(std::shared_ptr<View> view, const View* sibling) {
  BASE_DCHECK_MAIN_THREAD();
  auto it = std::find_if(subviews_.begin(), subviews_.end(),
                         [&](const auto& s) { return s.get() == sibling; });
  // The slot just after the sibling. With [A, B, C], putting A above B gives index 2, reduced to 1
  // since A sits before it, giving [B, A, C]. A missing sibling appends to the front.
  size_t index = it == subviews_.end() ? SIZE_MAX : size_t(it - subviews_.begin()) + 1;
  if (view && view->superview_ == this && index != SIZE_MAX) {
    auto own = std::find(subviews_.begin(), subviews_.end(), view);
    if (own - subviews_.begin() < static_cast<std::ptrdiff_t>(index))
      --index;
  }
  insertSubview(std::move(view), index);
}

void View::insertAt(std::shared_ptr<View> view, size_t index) {
  View* oldParent = view->superview_;
  // A move within the same parent sends no will or did notices and does not relayout.
  if (oldParent == this) {
    // Reordering only: no moves between windows or superviews.
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    subviews_.erase(it);
    subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), view);
    view->setNeedsDisplay();
    return;
  }
  Window* oldWindow = view->window();
  Window* newWindow = window();
  // Notices go in this order: willMoveToSuperview, willMoveToWindow down the subtree, removal from
  // the old parent, insertion, didAddSubview, didMoveToSuperview, then didMoveToWindow.
  view->willMoveToSuperview(this);
  if (oldWindow != newWindow)
    view->propagateWindowChange(newWindow, true);
  // No didMoveToSuperview is sent here; it is sent once the view sits in its new parent.
  if (oldParent)
    view->detachFromSuperview(false);
  subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), view);
  view->superview_ = this;
  didAddSubview(view.get());
  view->didMoveToSuperview();
  if (oldWindow != newWindow)
    view->propagateWindowChange(newWindow, false);
  view->setNeedsLayout();
  setNeedsLayout();
  // Only the newcomer's place changes: a comment flying in over a full-screen container does not
  // redraw the container.
  view->setNeedsDisplay();
}

void View::propagateWindowChange(Window* newWindow, bool before) {
  // Called twice for a move: before it (will...) and after it (did...).
  if (before) {
    willMoveToWindow(newWindow);
    // A responder leaving every window gives up focus before it goes.
    if (!newWindow && isFirstResponder())
      resignFirstResponder();
  } else {
    didMoveToWindow();
  }
  // Iterates over a copy, so callbacks that add or remove subviews do not disturb the walk.
  auto subs = subviews_;
  for (auto& sub : subs)
    sub->propagateWindowChange(newWindow, before);
}

void View::detachFromSuperview(bool notify) {
  View* parent = superview_;
  if (!parent)
    return;
  // The sibling list may hold the last strong reference, so the view is kept alive until detaching
  // is done.
  auto keep = shared_from_this();
  parent->willRemoveSubview(this);
  setNeedsDisplay();  // where it leaves a gap
  auto& siblings = parent->subviews_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
  superview_ = nullptr;
  if (notify)
    didMoveToSuperview();
}

void View::removeFromSuperview() {
  BASE_DCHECK_MAIN_THREAD();
  if (!superview_)
    return;
  // Without this, erasing the view from its parent could destroy it halfway through removal.
  auto keep = shared_from_this();
  Window* oldWindow = window();
  willMoveToSuperview(nullptr);
  // Window notices are sent only when the view was in a window; a detached subtree gets only the
  // superview notices.
  if (oldWindow)
    propagateWindowChange(nullptr, true);
  detachFromSuperview(true);
  if (oldWindow)
    propagateWindowChange(nullptr, false);
}

void View::bringSubviewToFront(const View* view) {
  BASE_DCHECK_MAIN_THREAD();
  auto it = std::find_if(subviews_.begin(), subviews_.end(),
                         [&](const auto& s) { return s.get() == view; });
  if (it == subviews_.end())
    return;
  auto keep = *it;
  subviews_.erase(it);
  // The last subview is drawn last and hit-tested first, so it appears frontmost.
  subviews_.push_back(keep);
  setNeedsDisplay();
}

void View::sendSubviewToBack(const View* view) {
  BASE_DCHECK_MAIN_THREAD();
  auto it = std::find_if(subviews_.begin(), subviews_.end(),
                         [&](const auto& s) { return s.get() == view; });
  if (it == subviews_.end())
    return;
  auto keep = *it;
  subviews_.erase(it);
  subviews_.insert(subviews_.begin(), keep);
  setNeedsDisplay();
}

void View::exchangeSubviews(size_t a, size_t b) {
  BASE_DCHECK_MAIN_THREAD();
  // Indices past the end are ignored; swapping an index with itself only redraws.
  if (a >= subviews_.size() || b >= subviews_.size())
    return;
  std::swap(subviews_[a], subviews_[b]);
  setNeedsDisplay();
}

// --- layout

void View::layoutSubviews() {
  BASE_DCHECK_MAIN_THREAD();
  // The controller's hooks bracket constraint solving, so it sees frames before and after.
  if (viewController_)
    viewController_->viewWillLayoutSubviews();
  resolveConstraints();
  if (viewController_)
    viewController_->viewDidLayoutSubviews();
}

void View::setNeedsLayout() {
  BASE_DCHECK_MAIN_THREAD();
  needsLayout_ = true;
  // The whole chain, even past a view already marked: one marked during a pass may have been
  // passed over already.
  for (View* v = this; v; v = v->superview_)
    v->subtreeNeedsLayout_ = true;
  // Marks are made even without a window, but a pass is scheduled only when there is one.
  if (Window* w = window())
    w->scheduleLayout();
}

void View::layoutIfNeeded() {
  BASE_DCHECK_MAIN_THREAD();
  // A live room has hundreds of views and lays out many times a second, mostly for a few of
  // them: the subtrees that need nothing are not walked.
  if (!subtreeNeedsLayout_ || weak_from_this().expired())
    return;
  // Kept alive because layoutSubviews may remove this view from its parent.
  auto keep = shared_from_this();
  subtreeNeedsLayout_ = false;
  if (needsLayout_) {
    // Flags are cleared before layoutSubviews, so a mark made during it survives for the next
    // pass.
    needsLayout_ = false;
    layoutSubviews();
  }
  auto subs = subviews_;
  for (auto& sub : subs)
    sub->layoutIfNeeded();
}

gfx::Size View::sizeThatFits(gfx::Size size) const {
  BASE_DCHECK_MAIN_THREAD();
  const gfx::Size intrinsic = intrinsicContentSize();
  // A negative intrinsic dimension means none. Each axis falls back to the current bounds
  // separately, and the proposed size is not used here.
  if (intrinsic.width >= 0 || intrinsic.height >= 0) {
    return {intrinsic.width >= 0 ? intrinsic.width : bounds_.width(),
            intrinsic.height >= 0 ? intrinsic.height : bounds_.height()};
  }
  (void)size;
  return bounds_.size;
}

void View::sizeToFit() {
  BASE_DCHECK_MAIN_THREAD();
  const gfx::Size fit = sizeThatFits(bounds_.size);
  gfx::Rect f = frame();
  // Keeps the frame's origin and replaces only its size; setFrame then recomputes the center from
  // the anchor.
  f.size = fit;
  setFrame(f);
}

void View::invalidateIntrinsicContentSize() {
  bool constrained = !constraints_.empty();
  // Constraints are solved in the superview's layout, so only a constrained view asks its parent
  // to relayout.
  if (constrained) {
    if (auto parent = superview())
      parent->setNeedsLayout();
  }
  setNeedsDisplay();
}

void View::addConstraint(std::shared_ptr<Constraint> constraint) {
  BASE_DCHECK_MAIN_THREAD();
  if (!constraint)
    return;
  // The view keeps its constraints, but its superview solves them, which is why the parent is
  // marked.
  constraints_.push_back(std::move(constraint));
  if (auto parent = superview())
    parent->setNeedsLayout();
}

void View::removeConstraint(const Constraint* constraint) {
  BASE_DCHECK_MAIN_THREAD();
  constraints_.erase(std::remove_if(constraints_.begin(), constraints_.end(),
                                    [&](const auto& c) { return c.get() == constraint; }),
                     constraints_.end());
  if (auto parent = superview())
    parent->setNeedsLayout();
}

void View::removeAllConstraints() {
  BASE_DCHECK_MAIN_THREAD();
  constraints_.clear();
  if (auto parent = superview())
    parent->setNeedsLayout();
}

std::vector<std::shared_ptr<Constraint>> View::makeConstraints(
    const std::function<void(ConstraintMaker&)>& build) {
  BASE_DCHECK_MAIN_THREAD();
  ConstraintMaker maker(shared_from_this());
  // With no builder, install runs on an empty maker.
  if (build)
    build(maker);
  auto made = maker.install();
  return made;
}

std::vector<std::shared_ptr<Constraint>> View::remakeConstraints(
    const std::function<void(ConstraintMaker&)>& build) {
  BASE_DCHECK_MAIN_THREAD();
  // Old constraints go first, so the new set alone places the view.
  removeAllConstraints();
  return makeConstraints(build);
}

void View::resolveConstraints() {
  bool any = false;
  for (const auto& sub : subviews_)
    any = any || !sub->constraints_.empty();
  // The whole solve is skipped when no subview has a constraint.
  if (!any)
    return;
  // Two passes, so a view placed against a later sibling sees where that sibling ended up.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& sub : subviews_) {
      if (sub->constraints_.empty())
        continue;
      const gfx::Rect f = Constraint::resolve(*sub, *this);
      // Frames are set only when they differ, so an unchanged result records no animation and no
      // redraw.
      if (f != sub->frame())
        sub->setFrame(f);
    }
  }
}

// --- drawing

void View::draw(gfx::Canvas& /*canvas*/) {
  BASE_DCHECK_MAIN_THREAD();
  // Marks that draw was not overridden, which drawsOwnContent reads.
  drawsNothingOfItsOwn_ = true;
}

bool View::drawsOwnContent() const {
  // A plain View never draws content of its own. A subclass counts as drawing until this base draw
  // has run for it once.
  return typeid(*this) != typeid(View) && !drawsNothingOfItsOwn_;
}

void View::setFloatsOverVideo(bool floats) {
  BASE_DCHECK_MAIN_THREAD();
  if (floats == floatsOverVideo_)
    return;
  // Its place in the window's layer is drawn again, with it or without it.
  floatsOverVideo_ = false;
  setNeedsDisplay();
  floatsOverVideo_ = floats;
  // The serial tells the window the floating picture changed, and the whole-change flag makes the
  // next take redraw it fully.
  ++floatingSerial_;
  floatingChangedWhole_ = true;
  setNeedsDisplay();
}

void View::noteFloatingChange(const View& changed) {
  // A change to the floating view itself invalidates its whole picture; a descendant's change adds
  // only its drawn extent.
  if (&changed == this) {
    floatingChangedWhole_ = true;
    return;
  }
  gfx::AffineTransform toFloating;
  for (const View* v = &changed; v != this; v = v->superview_) {
    if (v->hidden_)
      return;  // nothing of it is drawn
    toFloating = toFloating.concat(v->presentationToSuperview());
  }
  // The area accumulates as a union in the floating view's coordinates until takeFloatingChange
  // clears it.
  floatingChange_ = floatingChange_.unionWith(toFloating.apply(changed.drawnExtent()));
}

std::optional<gfx::Rect> View::takeFloatingChange() {
  BASE_DCHECK_MAIN_THREAD();
  std::optional<gfx::Rect> change;
  // An empty optional means the whole picture must be drawn again.
  if (!floatingChangedWhole_)
    change = floatingChange_;
  floatingChangedWhole_ = false;
  floatingChange_ = {};
  return change;
}

bool View::isFloatingNow() const {
  BASE_DCHECK_MAIN_THREAD();
  if (!floatsOverVideo_)
    return false;
  // A shadow draws outside the picture, so a view with one is drawn in the layers instead.
  if (shadowOpacity_ > 0 && !shadowColor_.isClear())
    return false;
  // What a picture placed by the display cannot take: a turn or a scale, a mask or a rounded
  // clip, on the view or above it.
  for (const View* v = this; v; v = v->superview_) {
    // Checks this view and every ancestor up to the root, using presentation transforms, so a
    // running scale or turn also disqualifies.
    const gfx::AffineTransform t = v->presentationTransform();
    if (t.a != 1 || t.b != 0 || t.c != 0 || t.d != 1 || v->mask_ ||
        (v->clipsToBounds_ && v->cornerRadius_ > 0))
      return false;
  }
  return true;
}

bool View::isShownApart() const {
  // A view drawn in place never counts, whatever its flag.
  if (drawnInPlace_ || !isFloatingNow())
    return false;
  // The window's walk does not look inside a floating view: one held by another lies in the
  // outer one's picture, or with it in a layer, never between the layers on its own.
  for (const View* v = superview_; v; v = v->superview_) {
    if (v->floatsOverVideo_ && v->isFloatingNow())
      return false;
  }
  return true;
}

void View::setNeedsDisplayForMove() {
  // Such a view is re-placed by composing the window, so the layers under it are not drawn again.
  if (floatsOverVideo_ && isShownApart()) {
    if (Window* w = window())
      w->setNeedsComposite();
    return;
  }
  setNeedsDisplay();
}

void View::setNeedsDisplay() {
  BASE_DCHECK_MAIN_THREAD();
  Window* w = window();
  // Views outside a window have nowhere to mark.
  if (!w)
    return;
  // Inside a floating view: where this draws in its picture is drawn again, the window's layer
  // is not.
  for (View* v = this; v && v != w; v = v->superview_) {
    if (v->floatsOverVideo_ && v->isShownApart()) {
      // The first floating ancestor shown apart takes the change, and the walk stops there.
      ++v->floatingSerial_;
      v->noteFloatingChange(*this);
      w->setNeedsComposite();
      return;
    }
  }
  // Once the whole window is dirty, working out a rectangle would add nothing.
  if (w == this || w->isWhollyDirty()) {
    w->setNeedsDisplay();
    return;
  }
  // In window points: the window's own bounds origin is where its drawing starts.
  gfx::AffineTransform toWindow;
  const View* v = this;
  for (; v->superview_; v = v->superview_) {
    // A hidden view or ancestor draws nothing, so there is nothing to mark.
    if (v->hidden_)
      return;  // nothing of it is drawn
    toWindow = toWindow.concat(v->presentationToSuperview());
  }
  const gfx::Rect wb = v->presentationBounds();
  toWindow = toWindow.concat(gfx::AffineTransform::translation(-wb.x(), -wb.y()));
  // The extent leaves out floating subviews shown apart, since they are not in these layers.
  const gfx::Rect place = toWindow.apply(extent(false));
  // Not walked yet, it lies in no layer: the walk that first finds it marks it in the layers it
  // lands in. Marked in every layer here, each new comment line drew the room's layers again.
  if (lastLayer_ == kEveryLayer && FrameSource::isInstalled()) {
    if (place.intersects(gfx::Rect(0, 0, wb.width(), wb.height())))
      w->setNeedsComposite();
    return;
  }
  // Only the layers it lies in.
  w->setNeedsDisplayInRect(place, firstLayer_, lastLayer_);
}

gfx::AffineTransform View::presentationToSuperview() const {
  // Same as toSuperviewTransform but with the animated values, so drawing follows animations in
  // flight.
  const gfx::Rect b = presentationBounds();
  const gfx::Point c = presentationCenter();
  const double ox = b.x() + anchorPoint_.x * b.width();
  const double oy = b.y() + anchorPoint_.y * b.height();
  return gfx::AffineTransform::translation(-ox, -oy)
      .concat(presentationTransform())
      .concat(gfx::AffineTransform::translation(c.x, c.y));
}

gfx::Rect View::drawnExtent() const {
  return extent(true);
}

gfx::Rect View::extent(bool withFloating) const {
  gfx::Rect r = presentationBounds();
  // Subviews widen the extent only when the view does not clip; hidden ones never do.
  if (!clipsToBounds_) {
    for (const auto& sub : subviews_) {
      if (!sub->hidden_ && (withFloating || !(sub->floatsOverVideo_ && sub->isShownApart())))
        r = r.unionWith(sub->presentationToSuperview().apply(sub->extent(withFloating)));
    }
  }
  const double spill = drawSpill();
  return r.insetBy(-spill, -spill);
}

double View::drawSpill() const {
  // Drawing may spill a little past the bounds (antialiased edges, a stroke's outer half).
  constexpr double kSpill = 2;
  // For example, with border 1, shadow radius 4 at non-zero opacity and offset (0, 3): 2 + 1 + 12
  // + 3 = 18 points.
  double spill = kSpill + borderWidth_;
  if (shadowOpacity_ > 0 && !shadowColor_.isClear())
    spill +=
        3 * shadowRadius_ + std::max(std::abs(shadowOffset_.width), std::abs(shadowOffset_.height));
  return spill;
}

void View::drawBackgroundAndBorder(gfx::Canvas& canvas,
                                   const gfx::Rect& b,
                                   double alpha,
                                   bool borderOnly) {
  (void)alpha;
  // Called twice per view: once with borderOnly false for the background under the content, once
  // with true for the border over the subviews.
  if (!borderOnly) {
    const auto bg = presentationBackgroundColor();
    if (bg && !bg->isClear()) {
      canvas.setFillColor(*bg);
      if (cornerRadius_ > 0)
        canvas.fill(gfx::Path::roundedRect(b, cornerRadius_));
      else
        canvas.fillRect(b);
    }
    return;
  }
  if (borderWidth_ > 0 && !borderColor_.isClear()) {
    // The stroke is inset by half its width so it stays inside the bounds, and the corner radius
    // shrinks by the same half.
    const double half = borderWidth_ / 2;
    const gfx::Rect r = b.insetBy(half, half);
    canvas.setStrokeColor(borderColor_);
    canvas.setLineWidth(borderWidth_);
    if (cornerRadius_ > 0)
      canvas.stroke(gfx::Path::roundedRect(r, std::max(0.0, cornerRadius_ - half)));
    else
      canvas.strokeRect(r);
  }
}

void View::render(gfx::Canvas& canvas, const RenderPass& pass) {
  BASE_DCHECK_MAIN_THREAD();
  if (hidden_)
    return;
  const double alpha = presentationAlpha();
  // A nearly transparent view and its whole subtree are skipped.
  if (alpha <= 0.001)
    return;
  if (pass.composing) {
    // The window's display places it itself.
    if (floatsOverVideo_ && isShownApart())
      return;
    // Nothing of it lies in this layer.
    if (pass.layer < firstLayer_ || (lastLayer_ != kEveryLayer && pass.layer > lastLayer_))
      return;
  }
  const gfx::Rect b = presentationBounds();
  canvas.save();
  canvas.concat(presentationToSuperview());
  // Redrawing a few places of a kept layer: a view that draws nowhere near them is passed by.
  if (pass.withinClip && (clipsToBounds_ || subviews_.empty())) {
    const double spill = drawSpill();
    if (!canvas.clipBounds().intersects(b.insetBy(-spill, -spill))) {
      canvas.restore();
      return;
    }
  }
  // In a layer of a composed window, the view's own content lies in its first layer and its
  // border in its last: the floating views drawn between them lie between those layers.
  const bool own = !pass.composing || pass.layer == firstLayer_;
  const bool border = !pass.composing || lastLayer_ == kEveryLayer || pass.layer == lastLayer_;
  const bool shadow = shadowOpacity_ > 0 && !shadowColor_.isClear();
  // A translucent or shadowed view draws into one transparency layer, so overlaps inside it blend
  // once.
  const bool group = alpha < 0.999 || shadow;
  // The group is composited once, with the shadow of everything in it.
  if (shadow)
    canvas.setShadow(shadowOffset_, shadowRadius_,
                     shadowColor_.withAlpha(shadowColor_.alpha() * shadowOpacity_));
  if (group)
    canvas.beginTransparencyLayer(alpha);
  if (mask_)
    canvas.clipToPath(mask_->path, mask_->rule);
  if (own)
    drawBackgroundAndBorder(canvas, b, alpha, false);
  canvas.save();
  // The inner save limits the bounds clip to content and subviews, so the border drawn after
  // restore is not clipped.
  if (clipsToBounds_) {
    if (cornerRadius_ > 0)
      canvas.clipToPath(gfx::Path::roundedRect(b, cornerRadius_));
    else
      canvas.clipToRect(b);
  }
  if (own) {
    if (pass.composing)
      drawComposed(canvas);
    else
      draw(canvas);
  }
  auto subs = subviews_;
  for (auto& sub : subs)
    sub->render(canvas, pass);
  canvas.restore();
  if (border)
    drawBackgroundAndBorder(canvas, b, alpha, true);
  if (group)
    canvas.endTransparencyLayer();
  canvas.restore();
}

void View::renderContent(gfx::Canvas& canvas, const RenderPass& pass) {
  BASE_DCHECK_MAIN_THREAD();
  // Animations are advanced first, so every presentation value read below is current.
  Animator::shared().catchUp();
  const gfx::Rect b = presentationBounds();
  // As the root, its own content lies under everything and its border over everything.
  const bool own = !pass.composing || pass.layer == 0;
  const bool border = !pass.composing || lastLayer_ == kEveryLayer || pass.layer == lastLayer_;
  canvas.save();
  // The root's bounds origin becomes the canvas origin, matching the window points used by
  // setNeedsDisplay.
  canvas.translate(-b.x(), -b.y());
  if (own) {
    drawBackgroundAndBorder(canvas, b, 1, false);
    if (pass.composing)
      drawComposed(canvas);
    else
      draw(canvas);
  }
  auto subs = subviews_;
  for (auto& sub : subs)
    sub->render(canvas, pass);
  if (border)
    drawBackgroundAndBorder(canvas, b, 1, true);
  canvas.restore();
}

// --- hit testing

bool View::pointInside(gfx::Point point, const Event* /*event*/) const {
  BASE_DCHECK_MAIN_THREAD();
  // Uses model bounds, so a view answers touches where it will end up, not where an animation
  // shows it.
  return bounds_.contains(point);
}

std::shared_ptr<View> View::hitTest(gfx::Point point, const Event* event) {
  BASE_DCHECK_MAIN_THREAD();
  // Hit testing uses model alpha, so a view fading out at 0.005 already ignores touches.
  if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01 || animationsBlockingInteraction_ > 0)
    return nullptr;
  if (!pointInside(point, event))
    return nullptr;
  // Frontmost first, with each point taken into the child's coordinates through the inverse
  // transform; children outside this view's bounds cannot be hit, since pointInside runs first.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    auto sub = *it;
    const gfx::Point local = sub->toSuperviewTransform().inverted().apply(point);
    if (auto hit = sub->hitTest(local, event))
      return hit;
  }
  return shared_from_this();
}

namespace {
// Transform from `view`'s coordinates to its root's coordinates, and that root.
gfx::AffineTransform toRoot(const View* view, const View** root) {
  gfx::AffineTransform t;
  const View* v = view;
  // Transforms are chained from this view up to its root, which is returned through root.
  while (auto parent = v->superview()) {
    t = t.concat(v->toSuperviewTransform());
    v = parent.get();
  }
  *root = v;
  return t;
}
}  // namespace

gfx::Point View::convertPointTo(gfx::Point point, const View* view) const {
  BASE_DCHECK_MAIN_THREAD();
  const View* rootA = nullptr;
  const gfx::Point inRoot = toRoot(this, &rootA).apply(point);
  // A null view means the root's coordinates, the window's when the tree is in one.
  if (!view)
    return inRoot;
  const View* rootB = nullptr;
  const gfx::AffineTransform fromB = toRoot(view, &rootB);
  gfx::Point p = inRoot;
  // Across trees, the point goes through each root's superview coordinates, the screen when both
  // roots are windows.
  if (rootA != rootB) {
    // Different trees: go through the screen when both are windows' trees.
    p = rootA->toSuperviewTransform().apply(p);
    p = rootB->toSuperviewTransform().inverted().apply(p);
  }
  return fromB.inverted().apply(p);
}

gfx::Point View::convertPointFrom(gfx::Point point, const View* view) const {
  BASE_DCHECK_MAIN_THREAD();
  if (!view) {
    const View* root = nullptr;
    // A null view means the point is in root coordinates; Touch relies on this for window points.
    return toRoot(this, &root).inverted().apply(point);
  }
  return view->convertPointTo(point, this);
}

gfx::Rect View::convertRectTo(const gfx::Rect& rect, const View* view) const {
  BASE_DCHECK_MAIN_THREAD();
  const gfx::Point p[4] = {convertPointTo({rect.minX(), rect.minY()}, view),
                           convertPointTo({rect.maxX(), rect.minY()}, view),
                           convertPointTo({rect.minX(), rect.maxY()}, view),
                           convertPointTo({rect.maxX(), rect.maxY()}, view)};
  // The result is the bounding box of the four converted corners, so a rotated rectangle grows.
  double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (const auto& q : p) {
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y);
    y1 = std::max(y1, q.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

gfx::Rect View::convertRectFrom(const gfx::Rect& rect, const View* view) const {
  BASE_DCHECK_MAIN_THREAD();
  if (!view) {
    const View* root = nullptr;
    return toRoot(this, &root).inverted().apply(rect);
  }
  return view->convertRectTo(rect, this);
}

// --- gestures

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
  BASE_DCHECK_MAIN_THREAD();
  if (!recognizer)
    return;
  // A recognizer lives on one view at a time; attaching it moves it here.
  if (auto old = recognizer->view())
    old->removeGestureRecognizer(recognizer.get());
  recognizer->attach(weak_from_this());
  gestureRecognizers_.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
  BASE_DCHECK_MAIN_THREAD();
  auto it = std::find_if(gestureRecognizers_.begin(), gestureRecognizers_.end(),
                         [&](const auto& g) { return g.get() == recognizer; });
  if (it == gestureRecognizers_.end())
    return;
  auto keep = *it;
  gestureRecognizers_.erase(it);
  keep->attach({});
}

// --- responders

Responder* View::nextResponder() const {
  BASE_DCHECK_MAIN_THREAD();
  // A view's controller comes before its superview in the responder chain.
  if (viewController_)
    return viewController_;
  return superview_;
}

bool View::endEditing(bool force) {
  BASE_DCHECK_MAIN_THREAD();
  Responder* responder = currentFirstResponder();
  auto* view = dynamic_cast<View*>(responder);
  // With no focused view in this subtree, there is nothing to end, so it succeeds.
  if (!view || !view->isDescendantOf(this))
    return true;
  if (force) {
    view->resignFirstResponder();
    // If the responder refused to resign, forcing drops its focus record anyway.
    if (view->isFirstResponder())
      forgetFirstResponder(view);
    return true;
  }
  return view->resignFirstResponder();
}

// --- animations

void View::animate(double duration,
                   double delay,
                   AnimationOptions options,
                   const std::function<void()>& animations,
                   std::function<void(bool)> completion) {
  BASE_DCHECK_MAIN_THREAD();
  Animator::Params params;
  params.duration = duration;
  params.delay = delay;
  params.options = options;
  // Options carry the curve, and the timing function follows it.
  params.timing = TimingFunction::forCurve(curveOf(options));
  Animator::shared().run(params, animations, std::move(completion));
}

void View::animate(double duration,
                   const std::function<void()>& animations,
                   std::function<void(bool)> completion) {
  BASE_DCHECK_MAIN_THREAD();
  animate(duration, 0, AnimationOptions::None, animations, std::move(completion));
}

void View::animateWithSpring(double duration,
                             double delay,
                             double damping,
                             double velocity,
                             AnimationOptions options,
                             const std::function<void()>& animations,
                             std::function<void(bool)> completion) {
  BASE_DCHECK_MAIN_THREAD();
  Animator::Params params;
  params.duration = duration;
  params.delay = delay;
  params.options = options;
  // The spring uses the animation's duration, so it settles when the animation ends.
  params.timing = TimingFunction::spring(damping, velocity, duration);
  Animator::shared().run(params, animations, std::move(completion));
}

void View::animateKeyframes(double duration,
                            double delay,
                            AnimationOptions options,
                            const std::function<void()>& animations,
                            std::function<void(bool)> completion) {
  BASE_DCHECK_MAIN_THREAD();
  Animator::Params params;
  params.duration = duration;
  params.delay = delay;
  params.options = options;
  params.timing = TimingFunction::forCurve(curveOf(options));
  // With this flag, addKeyframe calls made inside the block become keyframes of one animation.
  params.keyframes = true;
  Animator::shared().run(params, animations, std::move(completion));
}

void View::addKeyframe(double relativeStart,
                       double relativeDuration,
                       const std::function<void()>& animations) {
  BASE_DCHECK_MAIN_THREAD();
  Animator::shared().keyframe(relativeStart, relativeDuration, animations);
}

void View::performWithoutAnimation(const std::function<void()>& changes) {
  BASE_DCHECK_MAIN_THREAD();
  Animator::shared().runWithoutAnimation(changes);
}

void View::transition(const std::shared_ptr<View>& view,
                      double duration,
                      AnimationOptions options,
                      const std::function<void()>& animations,
                      std::function<void(bool)> completion) {
  BASE_DCHECK_MAIN_THREAD();
  if (!view)
    return;
  const TransitionKind kind = transitionOf(options);
  // Options without a transition kind make an ordinary animated change.
  if (kind == TransitionKind::None) {
    animate(duration, 0, options, animations, std::move(completion));
    return;
  }
  // The changes apply at once; only the layer animation shows the transition.
  performWithoutAnimation(animations);
  LayerAnimation animation;
  animation.duration = duration;
  animation.completion = std::move(completion);
  if (kind == TransitionKind::CrossDissolve || kind == TransitionKind::CurlUp ||
      kind == TransitionKind::CurlDown) {
    animation = LayerAnimation::opacity(0.3, view->alpha(), duration);
  } else {
    // A flip seen edge-on: squeeze to nothing and open out again along the flip's axis.
    const bool horizontal =
        kind == TransitionKind::FlipFromLeft || kind == TransitionKind::FlipFromRight;
    const gfx::AffineTransform base = view->transform();
    const gfx::AffineTransform squeezed = horizontal
                                              ? gfx::AffineTransform::scale(0.001, 1).concat(base)
                                              : gfx::AffineTransform::scale(1, 0.001).concat(base);
    animation.property = AnimatableProperty::Transform;
    auto value = [](const gfx::AffineTransform& t) {
      return AnimationValue{t.a, t.b, t.c, t.d, t.tx, t.ty};
    };
    // The transform goes from base to squeezed and back to base, so the view ends where it began.
    animation.values = {value(base), value(squeezed), value(base)};
    animation.timing = TimingFunction::easeInOut();
  }
  animation.duration = duration;
  view->addAnimation("transition", animation);
}

void View::transition(const std::shared_ptr<View>& from,
                      const std::shared_ptr<View>& to,
                      double duration,
                      AnimationOptions options,
                      std::function<void(bool)> completion) {
  BASE_DCHECK_MAIN_THREAD();
  if (!from || !to)
    return;
  auto parent = from->superview();
  if (!parent) {
    // With no parent there is nothing to swap, and the completion is still called, later on the
    // main run loop, with true.
    if (completion)
      base::RunLoop::main().post([completion] { completion(true); });
    return;
  }
  // The new view goes in above the old one before the old one leaves, so it takes the old one's
  // place.
  parent->insertSubviewAbove(to, from.get());
  from->removeFromSuperview();
  transition(to, duration, options, nullptr, std::move(completion));
}

void View::addAnimation(const std::string& key, const LayerAnimation& animation) {
  BASE_DCHECK_MAIN_THREAD();
  Animator::shared().addLayerAnimation(*this, key, animation);
}

void View::removeAnimation(const std::string& key) {
  BASE_DCHECK_MAIN_THREAD();
  Animator::shared().removeLayerAnimation(*this, key);
}

void View::removeAllAnimations() {
  BASE_DCHECK_MAIN_THREAD();
  Animator::shared().removeAll(*this);
}

bool View::isAnimating() const {
  BASE_DCHECK_MAIN_THREAD();
  return Animator::shared().isAnimating(*this);
}

std::vector<std::string> View::animationKeys() const {
  BASE_DCHECK_MAIN_THREAD();
  return Animator::shared().keys(*this);
}

// --- presentation

gfx::Point View::presentationCenter() const {
  BASE_DCHECK_MAIN_THREAD();
  const auto& v = presentation_[size_t(AnimatableProperty::Center)];
  // An override of the wrong size falls back to the model value, as in every presentation getter.
  return v && v->size() == 2 ? gfx::Point{(*v)[0], (*v)[1]} : center_;
}

gfx::Rect View::presentationBounds() const {
  BASE_DCHECK_MAIN_THREAD();
  const auto& v = presentation_[size_t(AnimatableProperty::Bounds)];
  return v && v->size() == 4 ? gfx::Rect{(*v)[0], (*v)[1], (*v)[2], (*v)[3]} : bounds_;
}

gfx::AffineTransform View::presentationTransform() const {
  BASE_DCHECK_MAIN_THREAD();
  const auto& v = presentation_[size_t(AnimatableProperty::Transform)];
  if (!v || v->size() != 6)
    return transform_;
  return {(*v)[0], (*v)[1], (*v)[2], (*v)[3], (*v)[4], (*v)[5]};
}

gfx::Rect View::presentationFrame() const {
  BASE_DCHECK_MAIN_THREAD();
  return presentationToSuperview().apply(presentationBounds());
}

double View::presentationAlpha() const {
  BASE_DCHECK_MAIN_THREAD();
  const auto& v = presentation_[size_t(AnimatableProperty::Alpha)];
  // Clamped to 0 to 1, since an animation curve such as a spring can overshoot.
  return v && v->size() == 1 ? std::clamp((*v)[0], 0.0, 1.0) : alpha_;
}

std::optional<gfx::Color> View::presentationBackgroundColor() const {
  BASE_DCHECK_MAIN_THREAD();
  const auto& v = presentation_[size_t(AnimatableProperty::BackgroundColor)];
  if (!v || v->size() != 4)
    return backgroundColor_;
  return gfx::Color((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
}

AnimationValue View::animationValue(AnimatableProperty property) const {
  BASE_DCHECK_MAIN_THREAD();
  switch (property) {
    case AnimatableProperty::Center:
      // Sizes are 2 for center, 4 for bounds, 6 for transform, 1 for alpha and 4 for colour,
      // matching what the presentation getters accept.
      return {center_.x, center_.y};
    case AnimatableProperty::Bounds:
      return {bounds_.x(), bounds_.y(), bounds_.width(), bounds_.height()};
    case AnimatableProperty::Transform:
      return {transform_.a, transform_.b, transform_.c, transform_.d, transform_.tx, transform_.ty};
    case AnimatableProperty::Alpha:
      return {alpha_};
    case AnimatableProperty::BackgroundColor: {
      const gfx::Color c = backgroundColor_.value_or(gfx::Color::clearColor());
      return {c.red(), c.green(), c.blue(), c.alpha()};
    }
  }
  return {};
}

void View::setPresentationOverride(AnimatableProperty property,
                                   std::optional<AnimationValue> value) {
  BASE_DCHECK_MAIN_THREAD();
  auto& slot = presentation_[size_t(property)];
  // Setting the same override again redraws nothing.
  if (slot == value)
    return;
  // Where it was drawn and where it goes are drawn again. A floating view's picture changes
  // only with its size and its colour; a move or a fade only places it anew.
  const auto mark = [&] {
    if (property == AnimatableProperty::Bounds || property == AnimatableProperty::BackgroundColor)
      setNeedsDisplay();
    else
      setNeedsDisplayForMove();
  };
  // Marking before and after the swap redraws both where it was drawn and where it is now.
  mark();
  slot = std::move(value);
  mark();
}

}  // namespace ui
