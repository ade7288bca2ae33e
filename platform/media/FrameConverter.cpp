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
  // swscale's vector code may store a few bytes past the last row when a row's length is not
  // a multiple of its block size (540 pixels is one): the buffer carries that slack and drops it
  // afterwards instead of letting the store run into the heap.
  constexpr size_t kSlack = 64;
  const size_t bytes = size_t(w) * size_t(h) * 4;
  std::vector<uint8_t> out(bytes + kSlack);
  const uint8_t* src[3] = {frame.y(), frame.u(), frame.v()};
  const int srcStride[3] = {frame.strideY(), frame.strideUV(), frame.strideUV()};
  uint8_t* dst[1] = {out.data()};
  const int dstStride[1] = {w * 4};
  sws_scale(context_, src, srcStride, 0, h, dst, dstStride);
  out.resize(bytes);
  return out;
}

}  // namespace media
