#include "platform/host/TileCoverage.h"

#include <algorithm>

namespace host {

void TileCoverage::reset(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  across_ = (width_ + kTile - 1) / kTile;
  holds_.assign(size_t(across_) * size_t((height_ + kTile - 1) / kTile), 0);
}

void TileCoverage::mark(const uint32_t* pixels, int rowWords, const PixelRect& rect) {
  const int right = std::min(width_, rect.x + rect.width);
  const int bottom = std::min(height_, rect.y + rect.height);
  for (int ty = std::max(0, rect.y) / kTile; ty * kTile < bottom; ++ty) {
    const int y0 = ty * kTile;
    const int y1 = std::min(height_, y0 + kTile);
    for (int tx = std::max(0, rect.x) / kTile; tx * kTile < right; ++tx) {
      const int x0 = tx * kTile;
      const int x1 = std::min(width_, x0 + kTile);
      bool holds = false;
      for (int y = y0; y < y1 && !holds; ++y) {
        const uint32_t* row = pixels + size_t(y) * size_t(rowWords);
        holds = std::any_of(row + x0, row + x1, [](uint32_t p) { return p != 0; });
      }
      holds_[size_t(ty) * size_t(across_) + size_t(tx)] = holds;
    }
  }
}

}  // namespace host
