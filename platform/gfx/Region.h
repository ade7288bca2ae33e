#pragma once

#include <cstddef>
#include <vector>

#include "platform/gfx/Geometry.h"

namespace gfx {

// A few rectangles that together cover the places that changed. Every place that tracks change
// (a window's places to draw again in points, a composed window's layers and screen in pixels)
// merges by the same rule: a rectangle joins a kept one when the rectangle around both is no
// larger than the two apart (a moving view's old and new places, a small change inside a large
// one), and while more than `most` are kept, the two whose joining adds least are joined: each
// rectangle costs a drawing pass and an upload of its own, which past a few outweighs the pixels
// that keeping them apart spares. Rectangles with whole-number edges stay so.
class Region {
 public:
  static constexpr size_t kMostRects = 6;

  Region() = default;
  explicit Region(const Rect& rect) { add(rect); }

  // Adds `rect` (an empty one adds nothing).
  void add(const Rect& rect);
  void add(const Region& other);
  void clear() { rects_.clear(); }
  bool isEmpty() const { return rects_.empty(); }
  const std::vector<Rect>& rects() const { return rects_; }
  // The rectangle around all of it.
  Rect bounds() const;
  // The region cut to `rect`.
  Region intersection(const Rect& rect) const;
  bool operator==(const Region&) const = default;

 private:
  std::vector<Rect> rects_;
};

}  // namespace gfx
