#include "platform/media/FrameConverter.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace media {

FrameConverter::~FrameConverter() {
  sws_freeContext(context_);
}

std::vector<uint8_t> FrameConverter::toRGBA(const VideoFrame& frame) {
  if (frame.empty())
    return {};
  const int w = frame.width(), h = frame.height();
  context_ = sws_getCachedContext(context_, w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_RGBA,
                                  SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!context_)
    return {};
  std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
  const uint8_t* src[3] = {frame.y(), frame.u(), frame.v()};
  const int srcStride[3] = {frame.strideY(), frame.strideUV(), frame.strideUV()};
  uint8_t* dst[1] = {out.data()};
  const int dstStride[1] = {w * 4};
  sws_scale(context_, src, srcStride, 0, h, dst, dstStride);
  return out;
}

}  // namespace media
