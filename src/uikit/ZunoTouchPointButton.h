#pragma once

#include <optional>

#include "platform/gfx/Geometry.h"
#include "platform/ui/Button.h"

// A button that knows, while its touch-up actions run, where the finger lifted, so that what it
// starts (a ripple) can grow from there. Main thread only, as every view.
class ZunoTouchPointButton : public ui::Button {
 public:
  // In the button's own coordinates: the lifting touch during the actions of a touch, the
  // centre for an action sent without one.
  gfx::Point lastTouch() const;
  void touchesEnded(const ui::Touches& touches, const ui::Event& event) override;

 private:
  std::optional<gfx::Point> lastTouch_;
};
