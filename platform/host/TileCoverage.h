#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/host/CompositorTarget.h"

namespace host {

// Which kTile × kTile squares of a picture of premultiplied pixels hold anything that is not
// clear. Blending over a place, only the squares that hold something are blended: most of a
// room's layer over the camera is clear, and so is most of a gift banner's picture around its
// bar and its turned count.
class TileCoverage {
 public:
  static constexpr int kTile = 32;

  // A picture of `width` × `height` in which nothing is marked yet (every square clear).
  void reset(int width, int height);
  // Looks again at the squares under `rect` (within the picture) of `pixels`, the picture's
  // whole memory, rows `rowWords` words apart.
  void mark(const uint32_t* pixels, int rowWords, const PixelRect& rect);

  // Whether any square holds something.
  bool holdsAnything() const {
    return std::any_of(holds_.begin(), holds_.end(), [](uint8_t h) { return h != 0; });
  }

  // Calls `blend(run)` for each run of squares that hold something along a row of squares, cut
  // to `place` (within the picture).
  template <typename Blend>
  void forEachRun(const PixelRect& place, Blend&& blend) const {
    if (place.width <= 0 || place.height <= 0)
      return;
    const int lastTile = (place.x + place.width - 1) / kTile;
    for (int ty = place.y / kTile; ty * kTile < place.y + place.height; ++ty) {
      const int y0 = std::max(place.y, ty * kTile);
      const int y1 = std::min(place.y + place.height, (ty + 1) * kTile);
      const uint8_t* holds = &holds_[size_t(ty) * size_t(across_)];
      for (int tx = place.x / kTile; tx <= lastTile;) {
        if (!holds[tx]) {
          ++tx;
          continue;
        }
        int end = tx;
        while (end <= lastTile && holds[end])
          ++end;
        const int x0 = std::max(place.x, tx * kTile);
        const int x1 = std::min(place.x + place.width, end * kTile);
        blend(PixelRect{x0, y0, x1 - x0, y1 - y0});
        tx = end;
      }
    }
  }

 private:
  int width_ = 0, height_ = 0;
  int across_ = 0;
  std::vector<uint8_t> holds_;
};

}  // namespace host
