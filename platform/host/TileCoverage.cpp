#include "platform/host/TileCoverage.h"

#include <algorithm>

#include "platform/host/CpuFeatures.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define CASTNOVA_TILES_AVX2 1
#endif

namespace host {

namespace {

// Whether any of `count` pixels is not clear. Every pixel of a clear square is read, at each
// look at it, so the test is an OR over all of them rather than a search that stops early.
bool anyPortable(const uint32_t* pixels, int count) {
  uint32_t seen = 0;
  for (int i = 0; i < count; ++i)
    seen |= pixels[i];
  return seen != 0;
}

#if CASTNOVA_TILES_AVX2
__attribute__((target("avx2"))) bool anyAvx2(const uint32_t* pixels, int count) {
  __m256i seen = _mm256_setzero_si256();
  int i = 0;
  for (; i + 8 <= count; i += 8)
    seen = _mm256_or_si256(seen, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + i)));
  return !_mm256_testz_si256(seen, seen) || anyPortable(pixels + i, count - i);
}
#endif

}  // namespace

void TileCoverage::reset(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  across_ = (width_ + kTile - 1) / kTile;
  holds_.assign(size_t(across_) * size_t((height_ + kTile - 1) / kTile), 0);
}

void TileCoverage::mark(const uint32_t* pixels, int rowWords, const PixelRect& rect) {
  bool (*any)(const uint32_t*, int) = anyPortable;
#if CASTNOVA_TILES_AVX2
  if (hasAvx2())
    any = anyAvx2;
#endif
  const int right = std::min(width_, rect.x + rect.width);
  const int bottom = std::min(height_, rect.y + rect.height);
  for (int ty = std::max(0, rect.y) / kTile; ty * kTile < bottom; ++ty) {
    const int y0 = ty * kTile;
    const int y1 = std::min(height_, y0 + kTile);
    for (int tx = std::max(0, rect.x) / kTile; tx * kTile < right; ++tx) {
      const int x0 = tx * kTile;
      const int x1 = std::min(width_, x0 + kTile);
      bool holds = false;
      for (int y = y0; y < y1 && !holds; ++y)
        holds = any(pixels + size_t(y) * size_t(rowWords) + x0, x1 - x0);
      holds_[size_t(ty) * size_t(across_) + size_t(tx)] = holds;
    }
  }
}

}  // namespace host
