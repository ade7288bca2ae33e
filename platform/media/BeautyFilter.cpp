#include "platform/media/BeautyFilter.h"

#include <algorithm>
#include <cmath>

namespace media {

// Mean over a (2r+1) x (2r+1) window clipped to the picture, with running column sums so the
// cost per pixel does not depend on r.
template <typename In, typename Acc, typename Out>
void BeautyFilter::boxMean(const In* src, Out* dst, int w, int h, int r, std::vector<Acc>& col) {
  col.assign(size_t(w), Acc(0));
  invCols_.resize(size_t(w));
  for (int x = 0; x < w; ++x)
    invCols_[x] = 1.0f / float(std::min(w - 1, x + r) - std::max(0, x - r) + 1);
  // Prime the column sums with rows 0..r-1.
  for (int y = 0; y < std::min(r, h); ++y) {
    const In* row = src + size_t(y) * w;
    for (int x = 0; x < w; ++x)
      col[x] += Acc(row[x]);
  }
  for (int y = 0; y < h; ++y) {
    const int add = y + r, sub = y - r - 1;
    if (add < h) {
      const In* row = src + size_t(add) * w;
      for (int x = 0; x < w; ++x)
        col[x] += Acc(row[x]);
    }
    if (sub >= 0) {
      const In* row = src + size_t(sub) * w;
      for (int x = 0; x < w; ++x)
        col[x] -= Acc(row[x]);
    }
    const float invRows = 1.0f / float(std::min(h - 1, y + r) - std::max(0, y - r) + 1);
    Out* out = dst + size_t(y) * w;
    Acc sum = 0;
    for (int x = 0; x < std::min(r, w); ++x)
      sum += col[x];
    for (int x = 0; x < w; ++x) {
      const int a = x + r, s = x - r - 1;
      if (a < w)
        sum += col[a];
      if (s >= 0)
        sum -= col[s];
      out[x] = Out(float(sum) * invRows * invCols_[x]);
    }
  }
}

void BeautyFilter::apply(VideoFrame& frame, double level) {
  if (frame.empty())
    return;
  level = std::clamp(std::isfinite(level) ? level : 0.0, 0.0, 1.0);
  const int w = frame.width(), h = frame.height();
  // The coefficients are smooth, so they are worked out on a half-size picture and brought
  // back up bilinearly (a fast guided filter): a quarter of the work for the same look.
  const int sw = w / 2, sh = h / 2;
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
    for (int x = 0; x < sw; ++x) {
      const int v = (r0[2 * x] + r0[2 * x + 1] + r1[2 * x] + r1[2 * x + 1] + 2) >> 2;
      small_[size_t(y) * sw + x] = uint8_t(v);
      sq_[size_t(y) * sw + x] = v * v;
    }
  }
  meanI_.resize(n);
  meanII_.resize(n);
  a_.resize(n);
  b_.resize(n);
  meanA_.resize(n);
  meanB_.resize(n);
  boxMean<uint8_t, int, float>(small_.data(), meanI_.data(), sw, sh, r, colI_);
  boxMean<int, int, float>(sq_.data(), meanII_.data(), sw, sh, r, colII_);
  for (size_t i = 0; i < n; ++i) {
    const float m = meanI_[i];
    const float var = std::max(0.0f, meanII_[i] - m * m);
    const float a = var / (var + eps);
    a_[i] = a;
    b_[i] = (1.0f - a) * m;
  }
  boxMean<float, float, float>(a_.data(), meanA_.data(), sw, sh, r, colF_);
  boxMean<float, float, float>(b_.data(), meanB_.data(), sw, sh, r, colF_);

  // Bilinear lookup of the half-size coefficients at every full-size pixel.
  x0_.resize(size_t(w));
  wx_.resize(size_t(w));
  for (int x = 0; x < w; ++x) {
    const float fx = std::clamp((x + 0.5f) / 2.0f - 0.5f, 0.0f, float(sw - 1));
    x0_[x] = std::min(int(fx), std::max(0, sw - 2));
    wx_[x] = std::min(1.0f, fx - float(x0_[x]));
  }
  const int x1off = sw > 1 ? 1 : 0;
  // Each half-size row is widened once (cached for the two or three full rows that use it);
  // every pixel then needs only the vertical step.
  auto widen = [&](int sy, float* outA, float* outB) {
    const float* a = meanA_.data() + size_t(sy) * sw;
    const float* b = meanB_.data() + size_t(sy) * sw;
    for (int x = 0; x < w; ++x) {
      const int i0 = x0_[x], i1 = i0 + x1off;
      outA[x] = a[i0] + (a[i1] - a[i0]) * wx_[x];
      outB[x] = b[i0] + (b[i1] - b[i0]) * wx_[x];
    }
  };
  wideA_.resize(2 * size_t(w));
  wideB_.resize(2 * size_t(w));
  int cached[2] = {-1, -1};
  auto rowOf = [&](int sy, const float*& A, const float*& B) {
    const int slot = sy & 1;
    if (cached[slot] != sy) {
      widen(sy, wideA_.data() + slot * size_t(w), wideB_.data() + slot * size_t(w));
      cached[slot] = sy;
    }
    A = wideA_.data() + slot * size_t(w);
    B = wideB_.data() + slot * size_t(w);
  };
  for (int y = 0; y < h; ++y) {
    const float fy = std::clamp((y + 0.5f) / 2.0f - 0.5f, 0.0f, float(sh - 1));
    const int y0 = std::min(int(fy), std::max(0, sh - 2));
    const int y1 = sh > 1 ? y0 + 1 : y0;
    const float wy = std::min(1.0f, fy - float(y0));
    const float *a0, *b0, *a1, *b1;
    rowOf(y0, a0, b0);
    rowOf(y1, a1, b1);
    uint8_t* row = Y + size_t(y) * w;
    for (int x = 0; x < w; ++x) {
      const float A = a0[x] + (a1[x] - a0[x]) * wy;
      const float B = b0[x] + (b1[x] - b0[x]) * wy;
      const float q = A * float(row[x]) + B;
      row[x] = uint8_t(std::clamp(int(q + 0.5f), 0, 255));
    }
  }
}

}  // namespace media
