#include "platform/media/BeautyFilter.h"

#include <algorithm>
#include <cmath>

namespace media {

// Mean over a (2r+1) x (2r+1) window clipped to the picture, with running column sums so the
// cost per pixel does not depend on r.
template <typename In, typename Acc, typename Out>
void BeautyFilter::boxMean(const In* src, Out* dst, int w, int h, int r, std::vector<Acc>& col) {
  col.assign(size_t(w), Acc(0));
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
    const int rows = std::min(h - 1, y + r) - std::max(0, y - r) + 1;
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
      const int cols = std::min(w - 1, x + r) - std::max(0, x - r) + 1;
      out[x] = Out(float(sum) / float(rows * cols));
    }
  }
}

void BeautyFilter::apply(VideoFrame& frame, double level) {
  if (frame.empty())
    return;
  level = std::clamp(std::isfinite(level) ? level : 0.0, 0.0, 1.0);
  const int w = frame.width(), h = frame.height();
  const size_t n = size_t(w) * size_t(h);
  const double scale = std::max(w, h) / 1280.0;
  const int r = std::max(1, int(std::lround((3.0 + 5.0 * level) * scale)));
  const float eps = float(std::pow(6.0 + 30.0 * level, 2.0));

  uint8_t* Y = frame.y();
  sq_.resize(n);
  for (size_t i = 0; i < n; ++i)
    sq_[i] = int(Y[i]) * int(Y[i]);
  meanI_.resize(n);
  meanII_.resize(n);
  a_.resize(n);
  b_.resize(n);
  meanA_.resize(n);
  meanB_.resize(n);
  boxMean<uint8_t, int, float>(Y, meanI_.data(), w, h, r, colI_);
  boxMean<int, int, float>(sq_.data(), meanII_.data(), w, h, r, colII_);
  for (size_t i = 0; i < n; ++i) {
    const float m = meanI_[i];
    const float var = std::max(0.0f, meanII_[i] - m * m);
    const float a = var / (var + eps);
    a_[i] = a;
    b_[i] = (1.0f - a) * m;
  }
  boxMean<float, float, float>(a_.data(), meanA_.data(), w, h, r, colF_);
  boxMean<float, float, float>(b_.data(), meanB_.data(), w, h, r, colF_);
  for (size_t i = 0; i < n; ++i) {
    const float q = meanA_[i] * float(Y[i]) + meanB_[i];
    Y[i] = uint8_t(std::clamp(int(q + 0.5f), 0, 255));
  }
}

}  // namespace media
