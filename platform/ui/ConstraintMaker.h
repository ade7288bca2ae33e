#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/gfx/Geometry.h"
#include "platform/ui/Constraint.h"

namespace ui {

class View;

// Builds constraints in a chain: make.left().equalTo(superview).offset(12),
// make.width().equalTo(other).multipliedBy(0.5), make.height().greaterThanOrEqualTo(44),
// make.edges().equalTo(superview).insets({8, 8, 8, 8}), make.center().equalTo(superview).
class ConstraintMaker {
 public:
  class Item {
   public:
    Item(std::weak_ptr<View> view, std::vector<LayoutAttribute> attributes);

    // Same attribute(s) of `view`.
    Item& equalTo(const std::shared_ptr<View>& view);
    Item& equalTo(const std::shared_ptr<View>& view, LayoutAttribute attribute);
    // A fixed value (sizes) or an offset from the superview's same edge (positions).
    Item& equalTo(double value);
    Item& equalTo(gfx::Size size);
    Item& greaterThanOrEqualTo(const std::shared_ptr<View>& view);
    Item& greaterThanOrEqualTo(const std::shared_ptr<View>& view, LayoutAttribute attribute);
    Item& greaterThanOrEqualTo(double value);
    Item& lessThanOrEqualTo(const std::shared_ptr<View>& view);
    Item& lessThanOrEqualTo(const std::shared_ptr<View>& view, LayoutAttribute attribute);
    Item& lessThanOrEqualTo(double value);
    // Added to every constant; right and bottom get it subtracted by insets().
    Item& offset(double value);
    Item& insets(const gfx::EdgeInsets& insets);
    Item& multipliedBy(double multiplier);

    // The first constraint of this item (the one whose constant you change later).
    std::shared_ptr<Constraint> constraint() const;
    std::vector<std::shared_ptr<Constraint>> build() const;

   private:
    Item& relate(LayoutRelation relation,
                 const std::shared_ptr<View>& view,
                 LayoutAttribute attribute,
                 std::optional<double> value);

    std::weak_ptr<View> view_;
    std::vector<LayoutAttribute> attributes_;
    LayoutRelation relation_ = LayoutRelation::Equal;
    std::weak_ptr<View> target_;
    bool hasTarget_ = false;
    LayoutAttribute targetAttribute_ = LayoutAttribute::None;
    std::optional<double> value_;
    std::optional<gfx::Size> sizeValue_;
    double multiplier_ = 1;
    double offset_ = 0;
    std::optional<gfx::EdgeInsets> insets_;
    mutable std::vector<std::shared_ptr<Constraint>> built_;
  };

  explicit ConstraintMaker(std::shared_ptr<View> view);

  Item& left();
  Item& right();
  Item& top();
  Item& bottom();
  Item& leading() { return left(); }
  Item& trailing() { return right(); }
  Item& centerX();
  Item& centerY();
  Item& width();
  Item& height();
  Item& edges();
  Item& size();
  Item& center();

  // Builds and adds everything to the view; answers the constraints made.
  std::vector<std::shared_ptr<Constraint>> install();

 private:
  Item& add(std::vector<LayoutAttribute> attributes);

  std::shared_ptr<View> view_;
  std::vector<std::unique_ptr<Item>> items_;
};

}  // namespace ui
