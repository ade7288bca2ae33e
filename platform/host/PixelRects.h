#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/host/CompositorTarget.h"

// The arithmetic of places in whole pixels that the compositor and the CPU composition share.
namespace host::rects {

inline bool isEmpty(const PixelRect& r) {
  return r.width <= 0 || r.height <= 0;
}

inline PixelRect intersection(const PixelRect& a, const PixelRect& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.width, b.x + b.width);
  const int y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// The whole pixels `r` touches.
inline PixelRect outward(const gfx::Rect& r) {
  const int x0 = static_cast<int>(std::floor(r.minX()));
  const int y0 = static_cast<int>(std::floor(r.minY()));
  return {x0, y0, static_cast<int>(std::ceil(r.maxX())) - x0,
          static_cast<int>(std::ceil(r.maxY())) - y0};
}

// Where a quad's picture lands, in whole layer pixels: its place rounded, as a renderer samples
// it (pixel centres within the place).
inline PixelRect landing(const VideoQuad& q) {
  const int x0 = static_cast<int>(std::lround(q.destination.minX()));
  const int y0 = static_cast<int>(std::lround(q.destination.minY()));
  return {x0, y0, static_cast<int>(std::lround(q.destination.maxX())) - x0,
          static_cast<int>(std::lround(q.destination.maxY())) - y0};
}

}  // namespace host::rects
