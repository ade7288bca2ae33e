#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/host/CompositorTarget.h"

// The arithmetic of places in whole pixels that the targets composing only what changed share.
namespace host::rects {

// Copies `rows` rows of `width` 32-bit pixels between memories whose rows are `toStride` and
// `fromStride` bytes apart.
inline void copyRows(uint8_t* to,
                     size_t toStride,
                     const uint8_t* from,
                     size_t fromStride,
                     int width,
                     int rows) {
  for (int row = 0; row < rows; ++row)
    std::memcpy(to + size_t(row) * toStride, from + size_t(row) * fromStride, size_t(width) * 4);
}

inline bool isEmpty(const PixelRect& r) {
  return r.width <= 0 || r.height <= 0;
}

inline PixelRect intersection(const PixelRect& a, const PixelRect& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.width, b.x + b.width);
  const int y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// The smallest place holding both (an empty one holds nothing).
inline PixelRect unite(const PixelRect& a, const PixelRect& b) {
  if (isEmpty(a))
    return b;
  if (isEmpty(b))
    return a;
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width);
  const int y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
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

inline int64_t area(const PixelRect& r) {
  return int64_t(r.width) * int64_t(r.height);
}

// `places` cut to `bounds`, without empty ones, none inside another and two that overlap so much
// that the place around both is no larger than the two together as that one (each would
// otherwise be drawn again where they overlap: a moving picture's old and new places, a small
// change inside a new video picture's), as at most `most`: past a few, each place's own overhead
// outweighs the pixels it spares, and the one place around them all is taken instead.
inline std::vector<PixelRect> tidy(const std::vector<PixelRect>& places,
                                   const PixelRect& bounds,
                                   size_t most) {
  std::vector<PixelRect> out;
  PixelRect all;
  for (const auto& p : places) {
    PixelRect cut = intersection(p, bounds);
    if (isEmpty(cut))
      continue;
    all = unite(all, cut);
    // Joined with every kept place it fits with, again until none: a join may fit another.
    for (bool joined = true; joined;) {
      joined = false;
      for (auto it = out.begin(); it != out.end(); ++it) {
        const PixelRect both = unite(*it, cut);
        if (area(both) <= area(*it) + area(cut)) {
          cut = both;
          out.erase(it);
          joined = true;
          break;
        }
      }
    }
    out.push_back(cut);
  }
  if (out.size() > most)
    return {all};
  return out;
}

}  // namespace host::rects
