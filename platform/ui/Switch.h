/*
 * An on/off control that keeps its state and two tint colours in fields read through inline
 * getters. Both sizing overrides return the same fixed size.
 */
#pragma once

#include "platform/ui/Control.h"

namespace ui {

// An on/off switch, 51 x 31 points. A tap flips it and sends ValueChanged.
class Switch : public Control {
 public:
  explicit Switch(const gfx::Rect& frame = {});
  std::string className() const override { return "Switch"; }

  bool isOn() const { return on_; }
  void setOn(bool on, bool animated = false);
  gfx::Color onTintColor() const { return onTint_; }
  void setOnTintColor(gfx::Color color);
  gfx::Color thumbTintColor() const { return thumbTint_; }
  void setThumbTintColor(gfx::Color color);

  // The offered size is ignored, so a layout pass cannot stretch or shrink the switch through this
  // call.
  gfx::Size sizeThatFits(gfx::Size) const override { return {51, 31}; }
  gfx::Size intrinsicContentSize() const override { return {51, 31}; }
  void draw(gfx::Canvas& canvas) override;

 protected:
  void endTracking(const Touch& touch, const Event& event) override;

 private:
  bool on_ = false;
  gfx::Color onTint_ = gfx::Color(0.3, 0.85, 0.39);
  gfx::Color thumbTint_ = gfx::Color::whiteColor();
};

}  // namespace ui
