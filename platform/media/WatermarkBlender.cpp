/*
 * Converts a watermark's RGBA pixels once, in setImage(), into limited-range luma and alpha at the
 * size of its frame, and into alpha-weighted chroma with averaged alpha at half that size; blend()
 * then mixes those planes into each frame. Every early return from setImage() leaves w_ at 0,
 * which blend() takes as no watermark.
 */
#include "platform/media/WatermarkBlender.h"

#include <algorithm>
#include <cmath>

namespace media {

void WatermarkBlender::setImage(std::shared_ptr<const WatermarkImage> image) {
  w_ = h_ = 0;
  Y_.clear();
  A_.clear();
  U_.clear();
  V_.clear();
  AC_.clear();
  if (!image || !image->valid())
    return;
  // A frame size of 0 or less means the image's own size.
  const double fw = image->frameWidth > 0 ? image->frameWidth : image->width;
  const double fh = image->frameHeight > 0 ? image->frameHeight : image->height;
  // A watermark larger than any pushed picture (or placed absurdly far away) would only cost
  // memory: such frames are refused.
  if (!std::isfinite(fw) || !std::isfinite(fh) || !std::isfinite(image->x) ||
      !std::isfinite(image->y) || fw > kMaxSide || fh > kMaxSide || std::fabs(image->x) > 1e6 ||
      std::fabs(image->y) > 1e6)
    return;
  // Even origin and size keep luma and chroma aligned.
  x_ = int(std::lround(image->x)) & ~1;
  y_ = int(std::lround(image->y)) & ~1;
  w_ = std::max(0, int(std::lround(fw)) & ~1);
  h_ = std::max(0, int(std::lround(fh)) & ~1);
  if (w_ == 0 || h_ == 0) {
    w_ = h_ = 0;
    return;
  }
  // A stride of 0 means rows packed at four bytes per pixel.
  const int stride = image->stride ? image->stride : image->width * 4;
  Y_.resize(size_t(w_) * h_);
  A_.resize(size_t(w_) * h_);
  std::vector<float> uf(size_t(w_) * h_), vf(size_t(w_) * h_);
  for (int j = 0; j < h_; ++j) {
    // Nearest-neighbour sampling of the image into its frame.
    const int sy = std::min(image->height - 1, int((j + 0.5) * image->height / h_));
    for (int i = 0; i < w_; ++i) {
      // Samples at pixel centres: a 100-pixel-wide image in a 50-wide frame reads source column 1
      // for i = 0.
      const int sx = std::min(image->width - 1, int((i + 0.5) * image->width / w_));
      const uint8_t* p = image->rgba.data() + size_t(sy) * stride + size_t(sx) * 4;
      const int a = p[3];
      double r = p[0], g = p[1], b = p[2];
      // Premultiplied colour is divided back by alpha before conversion; fully transparent pixels
      // keep their stored values.
      if (image->premultiplied && a > 0) {
        r = std::min(255.0, r * 255.0 / a);
        g = std::min(255.0, g * 255.0 / a);
        b = std::min(255.0, b * 255.0 / a);
      }
      // BT.601 limited range, as the encoder signals.
      const size_t k = size_t(j) * w_ + i;
      Y_[k] = uint8_t(std::clamp(16.0 + 0.257 * r + 0.504 * g + 0.098 * b, 0.0, 255.0));
      uf[k] = float(128.0 - 0.148 * r - 0.291 * g + 0.439 * b);
      vf[k] = float(128.0 + 0.439 * r - 0.368 * g - 0.071 * b);
      A_[k] = uint8_t(a);
    }
  }
  const int cw = w_ / 2, ch = h_ / 2;
  U_.resize(size_t(cw) * ch);
  V_.resize(size_t(cw) * ch);
  AC_.resize(size_t(cw) * ch);
  for (int j = 0; j < ch; ++j) {
    for (int i = 0; i < cw; ++i) {
      // Each 2 x 2 block is averaged weighted by alpha, so transparent pixels lend no colour; e.g.
      // alphas 255, 255, 0, 0 give AC 128 and U, V from the two opaque pixels only, while a block
      // with no alpha gets neutral 128.
      float su = 0, sv = 0, sa = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const size_t k = size_t(2 * j + dy) * w_ + 2 * i + dx;
          const float a = A_[k];
          su += uf[k] * a;
          sv += vf[k] * a;
          sa += a;
        }
      const size_t c = size_t(j) * cw + i;
      AC_[c] = uint8_t(sa / 4 + 0.5f);
      U_[c] = sa > 0 ? uint8_t(std::clamp(su / sa + 0.5f, 0.0f, 255.0f)) : 128;
      V_[c] = sa > 0 ? uint8_t(std::clamp(sv / sa + 0.5f, 0.0f, 255.0f)) : 128;
    }
  }
}

void WatermarkBlender::blend(VideoFrame& frame) const {
  if (w_ == 0 || frame.empty())
    return;
  // Clip the watermark's frame to the picture.
  const int x0 = std::max(0, x_), y0 = std::max(0, y_);
  const int x1 = std::min(frame.width(), x_ + w_), y1 = std::min(frame.height(), y_ + h_);
  if (x1 <= x0 || y1 <= y0)
    return;
  for (int y = y0; y < y1; ++y) {
    uint8_t* dst = frame.y() + size_t(y) * frame.strideY();
    const size_t row = size_t(y - y_) * w_;
    for (int x = x0; x < x1; ++x) {
      const int a = A_[row + (x - x_)];
      if (a == 0)
        continue;
      // Rounded mix by alpha out of 255: Y 235 at alpha 128 over 16 gives (30080 + 2032 + 127) /
      // 255 = 126.
      dst[x] = uint8_t((Y_[row + (x - x_)] * a + dst[x] * (255 - a) + 127) / 255);
    }
  }
  const int cw = w_ / 2;
  for (int y = y0 / 2; y < y1 / 2; ++y) {
    uint8_t* du = frame.u() + size_t(y) * frame.strideUV();
    uint8_t* dv = frame.v() + size_t(y) * frame.strideUV();
    // x_ and y_ are even, so halving them gives the exact chroma origin.
    const size_t row = size_t(y - y_ / 2) * cw;
    for (int x = x0 / 2; x < x1 / 2; ++x) {
      const size_t k = row + (x - x_ / 2);
      const int a = AC_[k];
      if (a == 0)
        continue;
      du[x] = uint8_t((U_[k] * a + du[x] * (255 - a) + 127) / 255);
      dv[x] = uint8_t((V_[k] * a + dv[x] * (255 - a) + 127) / 255);
    }
  }
}

}  // namespace media
