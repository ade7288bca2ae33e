/*
 * Blends rows of premultiplied pixels over other rows. over() clamps the level, picks a row
 * function once and calls it for each row at stride offsets. overRowAvx2 takes eight pixels a turn
 * and hands the tail to overRowPortable, so both give the same bytes.
 */
#include "platform/host/PixelBlend.h"

#include <algorithm>
#include <cstddef>

#include "platform/host/CpuFeatures.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define CASTNOVA_BLEND_AVX2 1
#endif

namespace host {

namespace {

// x / 255 rounded to nearest, for x up to 255 × 255.
inline uint32_t div255(uint32_t x) {
  // Example: 255 × 255 = 65025 becomes 65153; adding 65153 >> 8 = 254 gives 65407, and 65407 >> 8
  // = 255.
  x += 128;
  return (x + (x >> 8)) >> 8;
}

void overRowPortable(const uint32_t* from, uint32_t* to, int width, int level) {
  for (int i = 0; i < width; ++i) {
    const uint32_t s = from[i];
    // A clear pixel leaves the destination as it was, since div255(d × 255) is d; skipping it
    // changes nothing.
    if (s == 0)
      continue;
    uint32_t channels[4];
    for (int k = 0; k < 4; ++k) {
      const uint32_t v = (s >> (8 * k)) & 0xffu;
      // At full level div255(v × 255) would give v anyway, so the multiply is skipped.
      channels[k] = level == 255 ? v : div255(v * uint32_t(level));
    }
    // Uses the faded alpha, so a faded sprite also lets more of the destination through.
    const uint32_t inverse = 255 - channels[3];
    const uint32_t d = to[i];
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
      const uint32_t v = channels[k] + div255(((d >> (8 * k)) & 0xffu) * inverse);
      // A source channel above its own alpha can push the sum past 255 (at most 510), so it is
      // clamped here.
      out |= std::min<uint32_t>(v, 255) << (8 * k);
    }
    to[i] = out;
  }
}

#if CASTNOVA_BLEND_AVX2
// div255 on sixteen 16-bit lanes, as (x + 128) × 257 / 65536: the same for every x up to
// 255 × 255, and x + 128 stays below 65536.
__attribute__((target("avx2"))) inline __m256i div255x16(__m256i x) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

__attribute__((target("avx2"))) void overRowAvx2(const uint32_t* from,
                                                 uint32_t* to,
                                                 int width,
                                                 int level) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i full = _mm256_set1_epi16(255);
  const __m256i fade = _mm256_set1_epi16(static_cast<int16_t>(level));
  const __m256i colours = _mm256_set1_epi32(0x00ffffff);
  const __m256i ones = _mm256_set1_epi32(-1);
  // Each pixel's alpha (its fourth 16-bit lane once widened) into all four of its lanes.
  const __m256i alphas = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6,
                                          7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
  int i = 0;
  for (; i + 8 <= width; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
    if (_mm256_testz_si256(s, s))
      continue;  // clear: nothing changes
    auto* at = reinterpret_cast<__m256i*>(to + i);
    // Or-ing the colour bytes to all ones leaves every bit set only if all eight alphas are 255;
    // then the inverse is 0 and the result is the source.
    if (level == 255 && _mm256_testc_si256(_mm256_or_si256(s, colours), ones)) {
      _mm256_storeu_si256(at, s);  // opaque: the source as it is
      continue;
    }
    // Widened to 16 bits a channel, four pixels a half, in each 128-bit lane (as packed back).
    __m256i sLow = _mm256_unpacklo_epi8(s, zero), sHigh = _mm256_unpackhi_epi8(s, zero);
    if (level != 255) {
      // v × level is at most 65025, which fits an unsigned 16-bit lane.
      sLow = div255x16(_mm256_mullo_epi16(sLow, fade));
      sHigh = div255x16(_mm256_mullo_epi16(sHigh, fade));
    }
    // The alpha is taken after fading, as the portable path uses channels[3].
    const __m256i inverseLow = _mm256_sub_epi16(full, _mm256_shuffle_epi8(sLow, alphas));
    const __m256i inverseHigh = _mm256_sub_epi16(full, _mm256_shuffle_epi8(sHigh, alphas));
    const __m256i d = _mm256_loadu_si256(at);
    const __m256i low = _mm256_add_epi16(
        sLow, div255x16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), inverseLow)));
    const __m256i high = _mm256_add_epi16(
        sHigh, div255x16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), inverseHigh)));
    // Unsigned saturation clamps sums up to 510 to 255, matching the portable min.
    _mm256_storeu_si256(at, _mm256_packus_epi16(low, high));
  }
  if (i < width)
    overRowPortable(from + i, to + i, width - i, level);
}

#endif

}  // namespace

void PixelBlend::over(const uint8_t* from,
                      int fromStride,
                      uint8_t* to,
                      int toStride,
                      int width,
                      int rows,
                      int level,
                      bool portable) {
  // At level 0 the faded source is all zero and each pixel keeps its value, so returning early
  // gives the same result.
  if (width <= 0 || rows <= 0 || level <= 0)
    return;
  level = std::min(level, 255);
  void (*row)(const uint32_t*, uint32_t*, int, int) = overRowPortable;
#if CASTNOVA_BLEND_AVX2
  if (!portable && hasAvx2())
    row = overRowAvx2;
#else
  (void)portable;
#endif
  for (int y = 0; y < rows; ++y)
    row(reinterpret_cast<const uint32_t*>(from + ptrdiff_t(y) * fromStride),
        reinterpret_cast<uint32_t*>(to + ptrdiff_t(y) * toStride), width, level);
}

}  // namespace host
