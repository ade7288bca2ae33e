#pragma once

#include <memory>
#include <vector>

#include "platform/gfx/Geometry.h"

namespace ui {

class View;

enum class LayoutAttribute { None, Left, Right, Top, Bottom, CenterX, CenterY, Width, Height };
enum class LayoutRelation { Equal, GreaterOrEqual, LessOrEqual };

// One rule of the small layout helper: first.attribute (relation) second.attribute * multiplier
// + constant. A missing second item makes it a fixed value (for sizes). The superview resolves
// the rules of its subviews in layoutSubviews; rules against views other than the superview and
// siblings go through window coordinates.
class Constraint : public std::enable_shared_from_this<Constraint> {
 public:
  Constraint(std::weak_ptr<View> first,
             LayoutAttribute attribute,
             LayoutRelation relation,
             std::weak_ptr<View> second,
             LayoutAttribute secondAttribute,
             double multiplier,
             double constant);

  std::shared_ptr<View> firstItem() const { return first_.lock(); }
  std::shared_ptr<View> secondItem() const { return second_.lock(); }
  LayoutAttribute attribute() const { return attribute_; }
  LayoutAttribute secondAttribute() const { return secondAttribute_; }
  LayoutRelation relation() const { return relation_; }
  double multiplier() const { return multiplier_; }
  double constant() const { return constant_; }
  // Changing the constant lays the superview out again (inside an animation block together
  // with layoutIfNeeded, the change animates).
  void setConstant(double constant);
  bool isActive() const { return active_; }
  void setActive(bool active);

  // The value the rule asks for, in `container`'s coordinates.
  double targetValue(const View& container) const;

  // The frame `view` gets from its rules inside `container` (its superview).
  static gfx::Rect resolve(const View& view, const View& container);

 private:
  void relayout();

  std::weak_ptr<View> first_;
  LayoutAttribute attribute_;
  LayoutRelation relation_;
  std::weak_ptr<View> second_;
  bool hasSecond_;
  LayoutAttribute secondAttribute_;
  double multiplier_;
  double constant_;
  bool active_ = true;
};

}  // namespace ui
