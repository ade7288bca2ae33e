#pragma once

#include <string>

#include "platform/ui/Button.h"

// A button that styles itself with the theme kit (theme 1, style 17) every time it draws.
class ZNUIButton : public ui::Button {
 public:
  explicit ZNUIButton(const gfx::Rect& frame = {});
  std::string className() const override { return "ZNUIButton"; }
  void draw(gfx::Canvas& canvas) override;
};
