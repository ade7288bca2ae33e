#pragma once

#include "platform/ui/Label.h"

// A label whose text is filled in its text colour inside a 3-point yellow outline with round
// joins: the outline is drawn first, the fill over it without the shadow.
class ZunoGiftLabel : public ui::Label {
 public:
  static constexpr gfx::Color kOutlineColor = gfx::Color::rgb(252, 255, 0);
  static constexpr double kOutlineWidth = 3;

  explicit ZunoGiftLabel(const gfx::Rect& frame = {});
  std::string className() const override { return "ZunoGiftLabel"; }
};
