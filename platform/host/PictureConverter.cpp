#include "platform/host/PictureConverter.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstring>

namespace host {

PictureConverter::~PictureConverter() {
  sws_freeContext(scaler_);
}

bool PictureConverter::accepts(const ui::VideoPlanes& planes) {
  return planes.width > 0 && planes.height > 0 && planes.width <= kLargestSide &&
         planes.height <= kLargestSide && planes.y && planes.u && planes.v;
}

bool PictureConverter::convert(const ui::VideoPlanes& planes, uint32_t* destination) {
  const int width = planes.width, height = planes.height;
  const int rowWords = rowPixels(width);
  scaler_ = sws_getCachedContext(scaler_, width, height, AV_PIX_FMT_YUV420P, width, height,
                                 AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
  if (!scaler_)
    return false;
  const uint8_t* source[3] = {planes.y, planes.u, planes.v};
  int sourceStrides[3] = {planes.strideY, planes.strideUV, planes.strideUV};
  if (width % 16 != 0) {
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    const int strideY = rowWords, strideUV = rowWords / 2;
    const size_t lumaBytes = size_t(strideY) * size_t(height);
    const size_t chromaBytes = size_t(strideUV) * size_t(ch);
    staging_.resize(lumaBytes + 2 * chromaBytes + 16);
    for (int row = 0; row < height; ++row)
      std::memcpy(&staging_[size_t(row) * size_t(strideY)],
                  planes.y + size_t(row) * size_t(planes.strideY), size_t(width));
    for (int row = 0; row < ch; ++row) {
      std::memcpy(&staging_[lumaBytes + size_t(row) * size_t(strideUV)],
                  planes.u + size_t(row) * size_t(planes.strideUV), size_t(cw));
      std::memcpy(&staging_[lumaBytes + chromaBytes + size_t(row) * size_t(strideUV)],
                  planes.v + size_t(row) * size_t(planes.strideUV), size_t(cw));
    }
    source[0] = staging_.data();
    source[1] = staging_.data() + lumaBytes;
    source[2] = staging_.data() + lumaBytes + chromaBytes;
    sourceStrides[0] = strideY;
    sourceStrides[1] = sourceStrides[2] = strideUV;
  }
  uint8_t* const rows[1] = {reinterpret_cast<uint8_t*>(destination)};
  const int rowStrides[1] = {rowWords * 4};
  sws_scale(scaler_, source, sourceStrides, 0, height, rows, rowStrides);
  return true;
}

}  // namespace host
