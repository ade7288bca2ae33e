#include "platform/host/PictureScaler.h"

#include <libyuv/planar_functions.h>
#include <libyuv/scale_argb.h>

#include <algorithm>
#include <cstddef>

#include "platform/host/CpuFeatures.h"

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
// Four columns a group, two groups a turn where it can: eight source pixels loaded at the first
// column's left pixel (or ending at the row's last) hold all four left and right pixels of a
// picture made larger (at most five of them). Each column's left and right pixel are brought
// side by side, channel by channel, and mixed by one multiply-add of bytes: with the pixels
// taken 128 lower (as signed bytes), (128 - w)(l - 128) + w(r - 128) + 128 × 128 is
// 128 l + w(r - l), so the result is `mix`'s to the bit.
__attribute__((target("avx2"))) inline __m256i filterGroupAvx2(const uint32_t* source,
                                                               const int32_t* loads,
                                                               const int32_t* picks,
                                                               const uint8_t* pairs,
                                                               int g) {
  // Within each 128-bit half: the left and right pixels (l, r, l, r), channel beside channel.
  const __m256i sideBySide = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15,
                                              0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
  const __m256i loaded = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + loads[g]));
  const __m256i sides = _mm256_permutevar8x32_epi32(
      loaded, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(picks + 8 * g)));
  const __m256i signedSides =
      _mm256_xor_si256(_mm256_shuffle_epi8(sides, sideBySide), _mm256_set1_epi8(char(0x80)));
  const __m256i sums = _mm256_maddubs_epi16(
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs + 32 * g)), signedSides);
  return _mm256_srli_epi16(_mm256_add_epi16(sums, _mm256_set1_epi16(128 * 128 + 64)), 7);
}

__attribute__((target("avx2"))) void filterGroupsAvx2(const uint32_t* source,
                                                      const int32_t* loads,
                                                      const int32_t* picks,
                                                      const uint8_t* pairs,
                                                      int groups,
                                                      uint32_t* out) {
  int g = 0;
  for (; g + 2 <= groups; g += 2) {
    const __m256i first = filterGroupAvx2(source, loads, picks, pairs, g);
    const __m256i second = filterGroupAvx2(source, loads, picks, pairs, g + 1);
    // Packed half by half: the columns come out 0 1 4 5 2 3 6 7, put back in order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xd8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * g), packed);
  }
  if (g < groups) {
    const __m256i last = filterGroupAvx2(source, loads, picks, pairs, g);
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(out + 4 * g),
        _mm_packus_epi16(_mm256_castsi256_si128(last), _mm256_extracti128_si256(last, 1)));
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
  c.weight.resize(size_t(cutWidth));
  // Weights as the fast path reads them: (128 - w, w) for each channel of a column.
  c.pairs.resize(size_t(cutWidth) * 8);
  for (int j = 0; j < cutWidth; ++j) {
    const int64_t x = int64_t(cutX + j) * step;
    c.left[size_t(j)] = std::clamp(static_cast<int32_t>(x >> 16), 0, width - 1);
    c.weight[size_t(j)] = static_cast<int16_t>((x >> 9) & 0x7f);
    for (int k = 0; k < 4; ++k) {
      c.pairs[size_t(j) * 8 + size_t(k) * 2] = uint8_t(128 - c.weight[size_t(j)]);
      c.pairs[size_t(j) * 8 + size_t(k) * 2 + 1] = uint8_t(c.weight[size_t(j)]);
    }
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
    for (int k = 0; k < 4; ++k) {
      for (int side = 0; side < 2; ++side) {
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
    filterGroupsAvx2(source, c.loads.data(), c.picks.data(), c.pairs.data(), c.groups, out);
    done = c.groups * 4;
  }
#else
  (void)portable;
#endif
  for (int j = done; j < c.cutWidth; ++j) {
    const int32_t l = c.left[size_t(j)];
    out[j] = mix(source[l], source[std::min(l + 1, width - 1)], c.weight[size_t(j)]);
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
