/*
 * Holds one layout rule tying an attribute of a view to a constant, or to a multiple of a second
 * view's attribute plus that constant, and turns all of a view's active rules into its frame.
 * resolve folds the rules into a horizontal and a vertical Axis of fixed edges, centre and size
 * plus bounds, and solve turns each Axis into a position and a length, width before height.
 * Changing a rule's constant or active flag asks the first view's superview to lay out again.
 */
#include "platform/ui/Constraint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/ui/View.h"

namespace ui {

// hasSecond_ records whether a second view was given, so a later expiry is told apart from having
// none; a None second attribute reuses the first attribute.
Constraint::Constraint(std::weak_ptr<View> first,
                       LayoutAttribute attribute,
                       LayoutRelation relation,
                       std::weak_ptr<View> second,
                       LayoutAttribute secondAttribute,
                       double multiplier,
                       double constant)
    : first_(std::move(first)),
      attribute_(attribute),
      relation_(relation),
      second_(std::move(second)),
      hasSecond_(!second_.expired()),
      secondAttribute_(secondAttribute == LayoutAttribute::None ? attribute : secondAttribute),
      multiplier_(multiplier),
      constant_(constant) {}

void Constraint::setConstant(double constant) {
  if (constant == constant_)
    return;
  constant_ = constant;
  relayout();
}

void Constraint::setActive(bool active) {
  if (active == active_)
    return;
  active_ = active;
  relayout();
}

// The rule positions its first view in the superview, so that superview lays out again.
void Constraint::relayout() {
  if (auto view = first_.lock()) {
    if (auto parent = view->superview())
      parent->setNeedsLayout();
  }
}

namespace {
bool isHorizontal(LayoutAttribute a) {
  return a == LayoutAttribute::Left || a == LayoutAttribute::Right ||
         a == LayoutAttribute::CenterX || a == LayoutAttribute::Width;
}

// `view`'s rect in `container`'s coordinates.
gfx::Rect rectIn(const View& view, const View& container) {
  if (&view == &container)
    return container.bounds();
  if (view.superview().get() == &container)
    return view.frame();
  return view.convertRectTo(view.bounds(), &container);
}

double attributeOf(const gfx::Rect& r, LayoutAttribute a) {
  switch (a) {
    case LayoutAttribute::Left:
      return r.minX();
    case LayoutAttribute::Right:
      return r.maxX();
    case LayoutAttribute::Top:
      return r.minY();
    case LayoutAttribute::Bottom:
      return r.maxY();
    case LayoutAttribute::CenterX:
      return r.midX();
    case LayoutAttribute::CenterY:
      return r.midY();
    case LayoutAttribute::Width:
      return r.width();
    case LayoutAttribute::Height:
      return r.height();
    case LayoutAttribute::None:
      break;
  }
  return 0;
}

struct Axis {
  std::optional<double> lead, trail, mid, size;
  double minSize = 0, maxSize = std::numeric_limits<double>::infinity();
  double minLead = -std::numeric_limits<double>::infinity();
  double maxTrail = std::numeric_limits<double>::infinity();
  double minTrail = -std::numeric_limits<double>::infinity();
  double maxLead = std::numeric_limits<double>::infinity();
};

// Position and length along one axis from what the rules fixed.
std::pair<double, double> solve(const Axis& a,
                                double currentPos,
                                double currentSize,
                                double naturalSize) {
  // Size comes first: explicit size, both edges, a centre with one edge, the natural size, then
  // the current one; e.g. lead 10 and mid 40 give 60.
  double size;
  if (a.size)
    size = *a.size;
  else if (a.lead && a.trail)
    size = *a.trail - *a.lead;
  else if (a.mid && a.lead)
    size = 2 * (*a.mid - *a.lead);
  else if (a.mid && a.trail)
    size = 2 * (*a.trail - *a.mid);
  else if (naturalSize >= 0)
    size = naturalSize;
  else
    size = currentSize;
  // When the bounds conflict minSize wins, and the size never goes below zero.
  size = std::max(0.0, std::clamp(size, a.minSize, std::max(a.minSize, a.maxSize)));
  double pos;
  if (a.lead)
    pos = *a.lead;
  else if (a.trail)
    pos = *a.trail - size;
  else if (a.mid)
    pos = *a.mid - size / 2;
  else
    pos = currentPos;
  pos = std::min(std::max(pos, a.minLead), a.maxLead);
  // E.g. lead 10, size 60, maxTrail 50: a lead pinned by a rule or by minLead squeezes the size to
  // 40, whereas a position from a centre or the current frame slides to -10 and keeps 60.
  if (pos + size > a.maxTrail) {
    // Squeeze before sliding out of the allowed side, when the leading edge is pinned.
    if (a.lead || pos <= a.minLead)
      size = std::max(0.0, a.maxTrail - pos);
    else
      pos = a.maxTrail - size;
  }
  // Applied last, so minTrail wins over maxTrail when the two conflict.
  if (pos + size < a.minTrail)
    pos = a.minTrail - size;
  return {pos, size};
}
}  // namespace

double Constraint::targetValue(const View& container) const {
  if (!hasSecond_)
    return constant_;
  auto second = second_.lock();
  if (!second)
    return constant_;
  // E.g. a second width of 200, multiplier 0.5 and constant 8 give 108.
  return attributeOf(rectIn(*second, container), secondAttribute_) * multiplier_ + constant_;
}

gfx::Rect Constraint::resolve(const View& view, const View& container) {
  Axis h, v;
  for (const auto& c : view.constraints()) {
    if (!c->isActive())
      continue;
    // A rule whose second view has gone is dropped, not kept as its bare constant.
    if (c->hasSecond_ && c->second_.expired())
      continue;
    const double value = c->targetValue(container);
    Axis& axis = isHorizontal(c->attribute_) ? h : v;
    const LayoutAttribute a = c->attribute_;
    const bool lead = a == LayoutAttribute::Left || a == LayoutAttribute::Top;
    const bool trail = a == LayoutAttribute::Right || a == LayoutAttribute::Bottom;
    const bool mid = a == LayoutAttribute::CenterX || a == LayoutAttribute::CenterY;
    // For Equal on the same attribute the later rule wins; inequalities keep the tightest bound.
    // Width and Height fall to the size cases, and centres take no inequality.
    switch (c->relation_) {
      case LayoutRelation::Equal:
        if (lead)
          axis.lead = value;
        if (trail)
          axis.trail = value;
        if (mid)
          axis.mid = value;
        if (!lead && !trail && !mid)
          axis.size = value;
        break;
      case LayoutRelation::GreaterOrEqual:
        if (lead)
          axis.minLead = std::max(axis.minLead, value);
        if (trail)
          axis.minTrail = std::max(axis.minTrail, value);
        if (!lead && !trail && !mid)
          axis.minSize = std::max(axis.minSize, value);
        break;
      case LayoutRelation::LessOrEqual:
        if (lead)
          axis.maxLead = std::min(axis.maxLead, value);
        if (trail)
          axis.maxTrail = std::min(axis.maxTrail, value);
        if (!lead && !trail && !mid)
          axis.maxSize = std::min(axis.maxSize, value);
        break;
    }
  }
  const gfx::Rect current = view.frame();
  // A negative natural dimension makes solve keep the current size on that axis.
  const gfx::Size natural = view.intrinsicContentSize();
  const auto [x, w] = solve(h, current.x(), current.width(), natural.width);
  double naturalHeight = natural.height;
  if (naturalHeight >= 0) {
    // Text wraps to the width it was given.
    naturalHeight = view.sizeThatFits({w, std::numeric_limits<double>::max()}).height;
  }
  const auto [y, ht] = solve(v, current.y(), current.height(), naturalHeight);
  return {x, y, w, ht};
}

}  // namespace ui
