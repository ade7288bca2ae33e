#pragma once

#include "platform/gfx/Geometry.h"

namespace host {

// Where the screen's picture lies in a desktop window, and how window positions map back to
// the screen's points. The picture keeps the phone's aspect: it is scaled to fit the window and
// centred, with bars on the sides or above and below when the window's shape differs (after a
// resize). Sizes are in window pixels; the picture is `content` pixels (the screen's points
// times its scale).
class Viewport {
 public:
  Viewport() = default;
  Viewport(gfx::Size content, gfx::Size window) : content_(content), window_(window) {}

  // The largest scale, at most 1, at which `content` fits into `usable` (a display's usable
  // area); never below a tenth.
  static double fitScale(gfx::Size content, gfx::Size usable);

  gfx::Size content() const { return content_; }
  gfx::Size window() const { return window_; }
  void setContent(gfx::Size content) { content_ = content; }
  void setWindow(gfx::Size window) { window_ = window; }

  // The picture's rectangle inside the window, on whole pixels.
  gfx::Rect pictureRect() const;
  // Window pixels per content pixel.
  double scale() const;
  // A window position in the screen's points (`screenScale`: pixels per point of the content).
  // Positions on the bars map to the nearest edge of the picture.
  gfx::Point toScreenPoint(gfx::Point windowPosition, double screenScale) const;

 private:
  gfx::Size content_;
  gfx::Size window_;
};

}  // namespace host
