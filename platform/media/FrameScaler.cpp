/*
 * Crops and scales I420 frames to a fixed target size. cropRect() picks the centred source region
 * with the target's aspect ratio. scale() copies that region row by row when it already has the
 * target size, and hands it to swscale otherwise, caching the context together with the crop and
 * target sizes it was made for.
 */
#include "platform/media/FrameScaler.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libswscale/swscale.h>
}

namespace media {

FrameScaler::~FrameScaler() {
  sws_freeContext(context_);
}

void FrameScaler::cropRect(int w, int h, int tw, int th, int& x, int& y, int& cw, int& ch) {
  cw = w;
  ch = h;
  // Cross-multiplying in 64 bits compares the aspect ratios without division or overflow. A
  // 1920x1080 source for a 720x1280 target gives cw = 1080*720/1280 = 607, which is rounded down
  // to 606, and x = 657, rounded down to 656, with y = 0.
  if (int64_t(w) * th > int64_t(h) * tw) {
    cw = int(int64_t(h) * tw / th);  // source wider than the target: cut the sides
  } else {
    ch = int(int64_t(w) * th / tw);  // source taller: cut top and bottom
  }
  // Even sizes and offsets keep the half-size chroma planes aligned with the luma crop.
  cw = std::max(2, cw & ~1);
  ch = std::max(2, ch & ~1);
  x = ((w - cw) / 2) & ~1;
  y = ((h - ch) / 2) & ~1;
}

bool FrameScaler::scale(const VideoFrame& source, VideoFrame& target) {
  if (source.empty() || target.empty())
    return false;
  target.timeMs = source.timeMs;
  int x, y, cw, ch;
  cropRect(source.width(), source.height(), target.width(), target.height(), x, y, cw, ch);
  if (cw == target.width() && ch == target.height()) {
    // Only a crop: copy rows.
    for (int r = 0; r < ch; ++r)
      std::memcpy(target.y() + r * target.strideY(), source.y() + (y + r) * source.strideY() + x,
                  size_t(cw));
    for (int r = 0; r < ch / 2; ++r) {
      const int off = (y / 2 + r) * source.strideUV() + x / 2;
      std::memcpy(target.u() + r * target.strideUV(), source.u() + off, size_t(cw / 2));
      std::memcpy(target.v() + r * target.strideUV(), source.v() + off, size_t(cw / 2));
    }
    return true;
  }
  // A failed sws_getContext leaves context_ null, so the next call tries again even when the sizes
  // are the same.
  if (!context_ || srcW_ != cw || srcH_ != ch || dstW_ != target.width() ||
      dstH_ != target.height()) {
    sws_freeContext(context_);
    context_ = sws_getContext(cw, ch, AV_PIX_FMT_YUV420P, target.width(), target.height(),
                              AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    srcW_ = cw;
    srcH_ = ch;
    dstW_ = target.width();
    dstH_ = target.height();
  }
  if (!context_)
    return false;
  const uint8_t* src[3] = {source.y() + y * source.strideY() + x,
                           source.u() + (y / 2) * source.strideUV() + x / 2,
                           source.v() + (y / 2) * source.strideUV() + x / 2};
  const int srcStride[3] = {source.strideY(), source.strideUV(), source.strideUV()};
  uint8_t* dst[3] = {target.y(), target.u(), target.v()};
  const int dstStride[3] = {target.strideY(), target.strideUV(), target.strideUV()};
  return sws_scale(context_, src, srcStride, 0, ch, dst, dstStride) > 0;
}

}  // namespace media
