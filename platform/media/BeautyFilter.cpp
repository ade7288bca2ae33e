#include "platform/media/BeautyFilter.h"

#include <algorithm>
#include <climits>
#include <cmath>

// The straight loops below are built twice, for plain x86-64 and for AVX2, and the loader picks
// the one the processor runs (twice the lanes where it can). Not under ThreadSanitizer: the
// loader runs the choosing code before the sanitizer's run time is up, and it crashes there.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define BEAUTY_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define BEAUTY_VECTOR_CLONES
#endif

namespace media {

namespace {

BEAUTY_VECTOR_CLONES
void addColumns(int32_t* col1, int32_t* col2, const int32_t* a, const int32_t* b, int w, int sign) {
  for (int x = 0; x < w; ++x) {
    col1[x] += sign * a[x];
    col2[x] += sign * b[x];
  }
}

BEAUTY_VECTOR_CLONES
void addColumns(float* col1, float* col2, const float* a, const float* b, int w, int sign) {
  const float s = float(sign);
  for (int x = 0; x < w; ++x) {
    col1[x] += s * a[x];
    col2[x] += s * b[x];
  }
}

// out[x] = (p[x + span] - p[x]) * k for x in [0, count): the window sums of the middle stretch.
template <typename Prefix>
void windowMeansOf(const Prefix* p1,
                   const Prefix* p2,
                   int span,
                   float k,
                   float* out1,
                   float* out2,
                   int count) {
  for (int x = 0; x < count; ++x) {
    out1[x] = float(p1[x + span] - p1[x]) * k;
    out2[x] = float(p2[x + span] - p2[x]) * k;
  }
}

BEAUTY_VECTOR_CLONES
void windowMeans(const int32_t* p1,
                 const int32_t* p2,
                 int span,
                 float k,
                 float* out1,
                 float* out2,
                 int count) {
  windowMeansOf(p1, p2, span, k, out1, out2, count);
}

BEAUTY_VECTOR_CLONES
void windowMeans(const int64_t* p1,
                 const int64_t* p2,
                 int span,
                 float k,
                 float* out1,
                 float* out2,
                 int count) {
  windowMeansOf(p1, p2, span, k, out1, out2, count);
}

BEAUTY_VECTOR_CLONES
void windowMeans(const float* p1,
                 const float* p2,
                 int span,
                 float k,
                 float* out1,
                 float* out2,
                 int count) {
  windowMeansOf(p1, p2, span, k, out1, out2, count);
}

// One half-size row brought to full width: full-size pixel 2k sits a quarter of a half pixel
// before half pixel k and 2k+1 a quarter after it (clamped at the ends), as bilinear sampling
// of a picture half the size gives.
BEAUTY_VECTOR_CLONES
void widenRow(const float* half, int sw, int w, float* out) {
  if (sw == 1) {
    std::fill(out, out + w, half[0]);
    return;
  }
  out[0] = half[0];
  for (int k = 1; k < sw; ++k) {
    out[2 * k - 1] = 0.75f * half[k - 1] + 0.25f * half[k];
    out[2 * k] = 0.25f * half[k - 1] + 0.75f * half[k];
  }
  for (int x = 2 * sw - 1; x < w; ++x)
    out[x] = half[sw - 1];
}

BEAUTY_VECTOR_CLONES
void coefficients(const float* meanI,
                  const float* meanII,
                  float eps,
                  float* a,
                  float* b,
                  size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const float m = meanI[i];
    const float var = std::max(0.0f, meanII[i] - m * m);
    const float ai = var / (var + eps);
    a[i] = ai;
    b[i] = (1.0f - ai) * m;
  }
}

// One full row: q = A * I + B with A and B between two widened coefficient rows.
BEAUTY_VECTOR_CLONES
void finishRow(const float* a0,
               const float* a1,
               const float* b0,
               const float* b1,
               float wy,
               uint8_t* row,
               int w) {
  for (int x = 0; x < w; ++x) {
    const float ca = a0[x] + (a1[x] - a0[x]) * wy;
    const float cb = b0[x] + (b1[x] - b0[x]) * wy;
    const float q = ca * float(row[x]) + cb + 0.5f;
    row[x] = uint8_t(std::min(255.0f, std::max(0.0f, q)));
  }
}

}  // namespace

template <typename Col, typename Prefix>
void BeautyFilter::boxMeans(const Col* src1,
                            const Col* src2,
                            float* dst1,
                            float* dst2,
                            int w,
                            int h,
                            int r,
                            std::vector<Col>& col1v,
                            std::vector<Col>& col2v,
                            std::vector<Prefix>& p1v,
                            std::vector<Prefix>& p2v) {
  col1v.assign(size_t(w), Col(0));
  col2v.assign(size_t(w), Col(0));
  p1v.assign(size_t(w) + 1, Prefix(0));
  p2v.assign(size_t(w) + 1, Prefix(0));
  Col* col1 = col1v.data();
  Col* col2 = col2v.data();
  Prefix* p1 = p1v.data();
  Prefix* p2 = p2v.data();
  invCols_.resize(size_t(w));
  for (int x = 0; x < w; ++x)
    invCols_[x] = 1.0f / float(std::min(w - 1, x + r) - std::max(0, x - r) + 1);
  const float* invCols = invCols_.data();

  auto row = [&](int y, int sign) {
    addColumns(col1, col2, src1 + size_t(y) * w, src2 + size_t(y) * w, w, sign);
  };
  for (int y = 0; y < std::min(r, h); ++y)
    row(y, 1);
  // Outputs [midBegin, midEnd) have their whole window inside the row.
  const int midBegin = std::min(w, r);
  const int midEnd = std::max(midBegin, w - r - 1);
  for (int y = 0; y < h; ++y) {
    if (y + r < h)
      row(y + r, 1);
    if (y - r - 1 >= 0)
      row(y - r - 1, -1);
    // Two independent running sums side by side keep the adder busy.
    Prefix s1 = 0, s2 = 0;
    for (int x = 0; x < w; ++x) {
      s1 += Prefix(col1[x]);
      s2 += Prefix(col2[x]);
      p1[x + 1] = s1;
      p2[x + 1] = s2;
    }
    const float invRows = 1.0f / float(std::min(h - 1, y + r) - std::max(0, y - r) + 1);
    float* out1 = dst1 + size_t(y) * w;
    float* out2 = dst2 + size_t(y) * w;
    auto edge = [&](int x) {
      const int lo = std::max(0, x - r), hi = std::min(w - 1, x + r);
      const float k = invRows * invCols[x];
      out1[x] = float(p1[hi + 1] - p1[lo]) * k;
      out2[x] = float(p2[hi + 1] - p2[lo]) * k;
    };
    for (int x = 0; x < midBegin; ++x)
      edge(x);
    if (midEnd > midBegin) {
      windowMeans(p1 + midBegin - r, p2 + midBegin - r, 2 * r + 1, invRows / float(2 * r + 1),
                  out1 + midBegin, out2 + midBegin, midEnd - midBegin);
    }
    for (int x = std::max(midBegin, midEnd); x < w; ++x)
      edge(x);
  }
}

void BeautyFilter::apply(VideoFrame& frame, double level) {
  if (frame.empty())
    return;
  level = std::clamp(std::isfinite(level) ? level : 0.0, 0.0, 1.0);
  const int w = frame.width(), h = frame.height();
  const int sw = w / 2, sh = h / 2;
  if (sw < 1 || sh < 1)
    return;
  const size_t n = size_t(sw) * size_t(sh);
  const double scale = std::max(w, h) / 1280.0;
  const int r = std::max(1, int(std::lround((3.0 + 5.0 * level) * scale / 2.0)));
  const float eps = float(std::pow(6.0 + 30.0 * level, 2.0));

  uint8_t* Y = frame.y();
  small_.resize(n);
  sq_.resize(n);
  for (int y = 0; y < sh; ++y) {
    const uint8_t* r0 = Y + size_t(2 * y) * w;
    const uint8_t* r1 = r0 + w;
    int32_t* s = small_.data() + size_t(y) * sw;
    int32_t* q = sq_.data() + size_t(y) * sw;
    for (int x = 0; x < sw; ++x) {
      const int v = (r0[2 * x] + r0[2 * x + 1] + r1[2 * x] + r1[2 * x + 1] + 2) >> 2;
      s[x] = v;
      q[x] = v * v;
    }
  }
  meanI_.resize(n);
  meanII_.resize(n);
  a_.resize(n);
  b_.resize(n);
  meanA_.resize(n);
  meanB_.resize(n);
  // A row of window sums of squares fits 32 bits up to very large pictures; past that, 64.
  const double largestRowSum = double(sw) * double(2 * r + 1) * 255.0 * 255.0;
  if (largestRowSum < double(INT32_MAX)) {
    boxMeans(small_.data(), sq_.data(), meanI_.data(), meanII_.data(), sw, sh, r, colI1_, colI2_,
             prefix32a_, prefix32b_);
  } else {
    boxMeans(small_.data(), sq_.data(), meanI_.data(), meanII_.data(), sw, sh, r, colI1_, colI2_,
             prefix64a_, prefix64b_);
  }
  coefficients(meanI_.data(), meanII_.data(), eps, a_.data(), b_.data(), n);
  boxMeans(a_.data(), b_.data(), meanA_.data(), meanB_.data(), sw, sh, r, colF1_, colF2_, prefixFa_,
           prefixFb_);

  // Rows of the half-size coefficients widened once each (two kept: every full row lies
  // between two neighbouring half rows), then every full row is one straight loop.
  wideA_.resize(2 * size_t(w));
  wideB_.resize(2 * size_t(w));
  int cached[2] = {-1, -1};
  auto rowOf = [&](int sy, const float*& outA, const float*& outB) {
    const int slot = sy & 1;
    float* a = wideA_.data() + slot * size_t(w);
    float* b = wideB_.data() + slot * size_t(w);
    if (cached[slot] != sy) {
      widenRow(meanA_.data() + size_t(sy) * sw, sw, w, a);
      widenRow(meanB_.data() + size_t(sy) * sw, sw, w, b);
      cached[slot] = sy;
    }
    outA = a;
    outB = b;
  };
  for (int y = 0; y < h; ++y) {
    // Full row 2k lies a quarter before half row k, 2k+1 a quarter after (clamped).
    const int k = y / 2;
    int y0, y1;
    float wy;
    if (y % 2 == 0) {
      y0 = std::max(0, k - 1);
      y1 = std::min(k, sh - 1);
      wy = k == 0 ? 1.0f : 0.75f;
    } else {
      y0 = std::min(k, sh - 1);
      y1 = std::min(k + 1, sh - 1);
      wy = 0.25f;
    }
    const float *a0, *b0, *a1, *b1;
    rowOf(y0, a0, b0);
    rowOf(y1, a1, b1);
    finishRow(a0, a1, b0, b1, wy, Y + size_t(y) * w, w);
  }
}

}  // namespace media
