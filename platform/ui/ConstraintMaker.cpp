/*
 * Turns chained calls into layout constraints. ConstraintMaker hands out one Item per call such as
 * left() or edges(), and each Item remembers the view being constrained and its attributes. The
 * relation methods, offset(), insets() and multipliedBy() only record settings on the item.
 * Nothing is built until install() runs, which builds every item into Constraint objects and adds
 * them to the view, so settings may come in any order before it.
 */
#include "platform/ui/ConstraintMaker.h"

#include "platform/ui/View.h"

namespace ui {

ConstraintMaker::Item::Item(std::weak_ptr<View> view, std::vector<LayoutAttribute> attributes)
    : view_(std::move(view)), attributes_(std::move(attributes)) {}

// Shared by every relation overload. A later call overwrites relation, target and value, so only
// the last relation in a chain counts.
ConstraintMaker::Item& ConstraintMaker::Item::relate(LayoutRelation relation,
                                                     const std::shared_ptr<View>& view,
                                                     LayoutAttribute attribute,
                                                     std::optional<double> value) {
  relation_ = relation;
  target_ = view;
  // A null view marks the item as having no target, so build() treats it like a plain number.
  // equalTo(nullptr) becomes a zero offset from the superview's same edge, or a zero size.
  hasTarget_ = view != nullptr;
  targetAttribute_ = attribute;
  value_ = value;
  return *this;
}

ConstraintMaker::Item& ConstraintMaker::Item::equalTo(const std::shared_ptr<View>& view) {
  return relate(LayoutRelation::Equal, view, LayoutAttribute::None, std::nullopt);
}
ConstraintMaker::Item& ConstraintMaker::Item::equalTo(const std::shared_ptr<View>& view,
                                                      LayoutAttribute attribute) {
  return relate(LayoutRelation::Equal, view, attribute, std::nullopt);
}
ConstraintMaker::Item& ConstraintMaker::Item::equalTo(double value) {
  return relate(LayoutRelation::Equal, nullptr, LayoutAttribute::None, value);
}
ConstraintMaker::Item& ConstraintMaker::Item::equalTo(gfx::Size size) {
  // Kept apart from value_ because Width and Height each need their own number. In build() a
  // stored size wins over value_ for size attributes, and position attributes ignore it.
  sizeValue_ = size;
  return relate(LayoutRelation::Equal, nullptr, LayoutAttribute::None, 0.0);
}
ConstraintMaker::Item& ConstraintMaker::Item::greaterThanOrEqualTo(
    const std::shared_ptr<View>& view) {
  return relate(LayoutRelation::GreaterOrEqual, view, LayoutAttribute::None, std::nullopt);
}
ConstraintMaker::Item& ConstraintMaker::Item::greaterThanOrEqualTo(
    const std::shared_ptr<View>& view,
    LayoutAttribute attribute) {
  return relate(LayoutRelation::GreaterOrEqual, view, attribute, std::nullopt);
}
ConstraintMaker::Item& ConstraintMaker::Item::greaterThanOrEqualTo(double value) {
  return relate(LayoutRelation::GreaterOrEqual, nullptr, LayoutAttribute::None, value);
}
ConstraintMaker::Item& ConstraintMaker::Item::lessThanOrEqualTo(const std::shared_ptr<View>& view) {
  return relate(LayoutRelation::LessOrEqual, view, LayoutAttribute::None, std::nullopt);
}
ConstraintMaker::Item& ConstraintMaker::Item::lessThanOrEqualTo(const std::shared_ptr<View>& view,
                                                                LayoutAttribute attribute) {
  return relate(LayoutRelation::LessOrEqual, view, attribute, std::nullopt);
}
ConstraintMaker::Item& ConstraintMaker::Item::lessThanOrEqualTo(double value) {
  return relate(LayoutRelation::LessOrEqual, nullptr, LayoutAttribute::None, value);
}
ConstraintMaker::Item& ConstraintMaker::Item::offset(double value) {
  offset_ = value;
  return *this;
}
ConstraintMaker::Item& ConstraintMaker::Item::insets(const gfx::EdgeInsets& insets) {
  insets_ = insets;
  return *this;
}
ConstraintMaker::Item& ConstraintMaker::Item::multipliedBy(double multiplier) {
  multiplier_ = multiplier;
  return *this;
}

// Makes one Constraint per attribute, in the order the attributes were listed, and keeps them for
// constraint(). Each call clears and rebuilds, so a second call yields new Constraint objects and
// constraint() then answers the newest. An expired view yields an empty list.
std::vector<std::shared_ptr<Constraint>> ConstraintMaker::Item::build() const {
  built_.clear();
  auto view = view_.lock();
  if (!view)
    return built_;
  for (LayoutAttribute a : attributes_) {
    const bool isSize = a == LayoutAttribute::Width || a == LayoutAttribute::Height;
    // offset() applies to every attribute, sizes included.
    double constant = offset_;
    // Insets push right and bottom inward by subtracting. With all insets 8 and no offset, Left
    // and Top get +8 and Right and Bottom get -8. CenterX, CenterY, Width and Height ignore
    // insets.
    if (insets_) {
      switch (a) {
        case LayoutAttribute::Left:
          constant += insets_->left;
          break;
        case LayoutAttribute::Right:
          constant -= insets_->right;
          break;
        case LayoutAttribute::Top:
          constant += insets_->top;
          break;
        case LayoutAttribute::Bottom:
          constant -= insets_->bottom;
          break;
        default:
          break;
      }
    }
    std::weak_ptr<View> target = target_;
    LayoutAttribute targetAttribute = targetAttribute_;
    double multiplier = multiplier_;
    // Without a target the number is the whole rule. For Width with equalTo(Size{100,
    // 40}).offset(2), the constant is 102 and the second item is empty.
    if (!hasTarget_) {
      if (isSize) {
        // A fixed size.
        constant += sizeValue_
                        ? (a == LayoutAttribute::Width ? sizeValue_->width : sizeValue_->height)
                        : value_.value_or(0);
        target.reset();
      } else {
        // A position number is measured from the superview's same edge.
        constant += value_.value_or(0);
        // For left().equalTo(20) this gives left == superview.left * 1 + 20. The multiplier is
        // forced to 1, so multipliedBy() has no effect on a position without a target.
        target = view->superview();
        targetAttribute = a;
        multiplier = 1;
      }
    }
    built_.push_back(std::make_shared<Constraint>(view, a, relation_, target, targetAttribute,
                                                  multiplier, constant));
  }
  return built_;
}

// Null until build() or install() has run, and null when the view had already expired.
std::shared_ptr<Constraint> ConstraintMaker::Item::constraint() const {
  return built_.empty() ? nullptr : built_.front();
}

ConstraintMaker::ConstraintMaker(std::shared_ptr<View> view) : view_(std::move(view)) {}

ConstraintMaker::Item& ConstraintMaker::add(std::vector<LayoutAttribute> attributes) {
  // Items live behind unique_ptr so the reference handed back stays valid while later calls grow
  // items_.
  items_.push_back(std::make_unique<Item>(view_, std::move(attributes)));
  return *items_.back();
}

ConstraintMaker::Item& ConstraintMaker::left() {
  return add({LayoutAttribute::Left});
}
ConstraintMaker::Item& ConstraintMaker::right() {
  return add({LayoutAttribute::Right});
}
ConstraintMaker::Item& ConstraintMaker::top() {
  return add({LayoutAttribute::Top});
}
ConstraintMaker::Item& ConstraintMaker::bottom() {
  return add({LayoutAttribute::Bottom});
}
ConstraintMaker::Item& ConstraintMaker::centerX() {
  return add({LayoutAttribute::CenterX});
}
ConstraintMaker::Item& ConstraintMaker::centerY() {
  return add({LayoutAttribute::CenterY});
}
ConstraintMaker::Item& ConstraintMaker::width() {
  return add({LayoutAttribute::Width});
}
ConstraintMaker::Item& ConstraintMaker::height() {
  return add({LayoutAttribute::Height});
}
ConstraintMaker::Item& ConstraintMaker::edges() {
  return add({LayoutAttribute::Top, LayoutAttribute::Left, LayoutAttribute::Bottom,
              LayoutAttribute::Right});
}
ConstraintMaker::Item& ConstraintMaker::size() {
  return add({LayoutAttribute::Width, LayoutAttribute::Height});
}
ConstraintMaker::Item& ConstraintMaker::center() {
  return add({LayoutAttribute::CenterX, LayoutAttribute::CenterY});
}

// Each constraint is added to the maker's own view, not to its superview. The result lists them
// item by item, in the order the items were made.
std::vector<std::shared_ptr<Constraint>> ConstraintMaker::install() {
  std::vector<std::shared_ptr<Constraint>> all;
  for (auto& item : items_) {
    for (auto& c : item->build()) {
      view_->addConstraint(c);
      all.push_back(c);
    }
  }
  return all;
}

}  // namespace ui
