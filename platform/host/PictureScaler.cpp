#include "platform/host/PictureScaler.h"

#include <libyuv/planar_functions.h>
#include <libyuv/scale_argb.h>

#include <algorithm>
#include <cstddef>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define CASTNOVA_SCALE_AVX2 1
#endif

namespace host {

namespace {

// libyuv's step for making a picture larger with its corners on the corners: 16.16 fixed point.
int32_t upStep(int from, int to) {
  return static_cast<int32_t>(((int64_t(from) << 16) - 0x00010001) / (to - 1));
}

// The left pixel plus the right one's share, `weight` of 128, rounded to nearest.
inline uint32_t mix(uint32_t left, uint32_t right, int weight) {
  uint32_t out = 0;
  for (int k = 0; k < 32; k += 8) {
    const int l = int((left >> k) & 0xffu), r = int((right >> k) & 0xffu);
    out |= uint32_t(l + (((r - l) * weight + 64) >> 7)) << k;
  }
  return out;
}

#if CASTNOVA_SCALE_AVX2
bool hasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// Four columns a turn: eight source pixels loaded at the first column's left pixel (or ending
// at the row's last) hold all four left and right pixels of a picture made larger (at most five
// of them).
__attribute__((target("avx2"))) void filterGroupsAvx2(const uint32_t* source,
                                                      const int32_t* loads,
                                                      const int32_t* picks,
                                                      const int16_t* weight,
                                                      int groups,
                                                      uint32_t* out) {
  const __m256i half = _mm256_set1_epi16(64);
  for (int g = 0; g < groups; ++g) {
    const __m256i loaded = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + loads[g]));
    const __m256i sides = _mm256_permutevar8x32_epi32(
        loaded, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(picks + 8 * g)));
    const __m256i l = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(sides));
    const __m256i r = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(sides, 1));
    // Each column's weight in all four of its channels.
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weight + 16 * g));
    const __m256i share =
        _mm256_srai_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(r, l), w), half), 7);
    const __m256i mixed = _mm256_add_epi16(l, share);
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(out + 4 * g),
        _mm_packus_epi16(_mm256_castsi256_si128(mixed), _mm256_extracti128_si256(mixed, 1)));
  }
}
#endif

}  // namespace

void PictureScaler::fitColumns(int width, int toWidth, int cutX, int cutWidth) {
  Columns& c = columns_;
  if (c.width == width && c.toWidth == toWidth && c.cutX == cutX && c.cutWidth == cutWidth)
    return;
  c.width = width;
  c.toWidth = toWidth;
  c.cutX = cutX;
  c.cutWidth = cutWidth;
  const int32_t step = upStep(width, toWidth);
  c.left.resize(size_t(cutWidth));
  // Weights as the fast path reads them, four lanes a column.
  c.weight.resize(size_t(cutWidth) * 4);
  for (int j = 0; j < cutWidth; ++j) {
    const int64_t x = int64_t(cutX + j) * step;
    c.left[size_t(j)] = std::clamp(static_cast<int32_t>(x >> 16), 0, width - 1);
    std::fill_n(&c.weight[size_t(j) * 4], 4, static_cast<int16_t>((x >> 9) & 0x7f));
  }
  c.groups = 0;
  c.loads.clear();
  c.picks.clear();
  if (width < 8)
    return;
  for (int g = 0; (g + 1) * 4 <= cutWidth; ++g) {
    // Near the right edge the eight are loaded so as to end at the row's last pixel.
    const int32_t base = std::min(c.left[size_t(g) * 4], width - 8);
    if (std::min(c.left[size_t(g) * 4 + 3] + 1, width - 1) - base > 7)
      break;
    c.loads.push_back(base);
    for (int side = 0; side < 2; ++side) {
      for (int k = 0; k < 4; ++k) {
        const int32_t pixel = std::min(c.left[size_t(g) * 4 + size_t(k)] + side, width - 1);
        c.picks.push_back(pixel - base);
      }
    }
    ++c.groups;
  }
}

void PictureScaler::filterRow(const uint32_t* source,
                              int width,
                              uint32_t* out,
                              bool portable) const {
  const Columns& c = columns_;
  int done = 0;
#if CASTNOVA_SCALE_AVX2
  if (!portable && c.groups > 0 && hasAvx2()) {
    filterGroupsAvx2(source, c.loads.data(), c.picks.data(), c.weight.data(), c.groups, out);
    done = c.groups * 4;
  }
#else
  (void)portable;
#endif
  for (int j = done; j < c.cutWidth; ++j) {
    const int32_t l = c.left[size_t(j)];
    out[j] = mix(source[l], source[std::min(l + 1, width - 1)], c.weight[size_t(j) * 4]);
  }
}

void PictureScaler::scale(const uint8_t* from,
                          int fromStride,
                          int width,
                          int height,
                          uint8_t* to,
                          int toStride,
                          int toWidth,
                          int toHeight,
                          const PixelRect& cut,
                          bool portable) {
  if (width <= 0 || height <= 0 || cut.width <= 0 || cut.height <= 0)
    return;
  if (toWidth <= width || toHeight <= height || width < 2 || height < 2) {
    // libyuv takes the memory where the whole scaled picture would start, which may lie
    // outside the window where it is cut off, so that address is only reckoned, never formed
    // as a pointer.
    const uintptr_t origin = reinterpret_cast<uintptr_t>(to) -
                             uintptr_t(ptrdiff_t(cut.y) * toStride) -
                             uintptr_t(ptrdiff_t(cut.x) * 4);
    libyuv::ARGBScaleClip(from, fromStride, width, height, reinterpret_cast<uint8_t*>(origin),
                          toStride, toWidth, toHeight, cut.x, cut.y, cut.width, cut.height,
                          libyuv::kFilterBilinear);
    return;
  }
  fitColumns(width, toWidth, cut.x, cut.width);
  for (auto& row : rows_)
    row.resize(size_t(cut.width));
  const int32_t step = upStep(height, toHeight);
  const int64_t lastY = int64_t(height - 1) << 16;
  // The source rows that rows_[0] and rows_[1] hold filtered.
  int held[2] = {-1, -1};
  const auto sourceRow = [&](int y) {
    return reinterpret_cast<const uint32_t*>(from + ptrdiff_t(y) * fromStride);
  };
  for (int i = 0; i < cut.height; ++i) {
    const int64_t y = std::min(int64_t(cut.y + i) * step, lastY);
    const int top = static_cast<int>(y >> 16);
    const int bottom = std::min(top + 1, height - 1);
    if (held[0] != top) {
      if (held[1] == top) {
        std::swap(rows_[0], rows_[1]);
        std::swap(held[0], held[1]);
      } else {
        filterRow(sourceRow(top), width, rows_[0].data(), portable);
        held[0] = top;
      }
    }
    if (held[1] != bottom) {
      filterRow(sourceRow(bottom), width, rows_[1].data(), portable);
      held[1] = bottom;
    }
    libyuv::ARGBInterpolate(reinterpret_cast<const uint8_t*>(rows_[0].data()), 0,
                            reinterpret_cast<const uint8_t*>(rows_[1].data()), 0,
                            to + ptrdiff_t(i) * toStride, 0, cut.width, 1,
                            static_cast<int>((y >> 8) & 255));
  }
}

}  // namespace host
