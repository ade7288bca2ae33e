/*
 * Scales the content by the smaller of the window-to-content ratios, rounds that size to whole
 * pixels and centres it; toScreenPoint undoes the offset and both scales.
 */
#include "platform/host/Viewport.h"

#include <algorithm>
#include <cmath>

namespace host {

double Viewport::fitScale(gfx::Size content, gfx::Size usable) {
  if (content.width <= 0 || content.height <= 0 || usable.width <= 0 || usable.height <= 0)
    return 1;
  // E.g. content 1000×2000 in usable 800×1200 gives min(0.8, 0.6) = 0.6.
  const double fit = std::min(usable.width / content.width, usable.height / content.height);
  return std::clamp(fit, 0.1, 1.0);
}

double Viewport::scale() const {
  // Empty sizes give 1 rather than a division by zero.
  if (content_.width <= 0 || content_.height <= 0 || window_.width <= 0 || window_.height <= 0)
    return 1;
  return std::min(window_.width / content_.width, window_.height / content_.height);
}

gfx::Rect Viewport::pictureRect() const {
  // On whole pixels: a picture between them would be resampled, and blurred, on its way.
  const double s = scale();
  const double w = std::round(content_.width * s), h = std::round(content_.height * s);
  // E.g. window width 1000, w 600: x = 200.
  return {std::round((window_.width - w) / 2), std::round((window_.height - h) / 2), w, h};
}

gfx::Point Viewport::toScreenPoint(gfx::Point windowPosition, double screenScale) const {
  const gfx::Rect picture = pictureRect();
  const double s = scale();
  if (s <= 0 || screenScale <= 0)
    return {};
  const double x = std::clamp(windowPosition.x - picture.x(), 0.0, picture.width());
  const double y = std::clamp(windowPosition.y - picture.y(), 0.0, picture.height());
  // E.g. x 500, picture.x 200, s 0.6, screenScale 2: 300 / 0.6 / 2 = 250 points.
  return {x / s / screenScale, y / s / screenScale};
}

}  // namespace host
