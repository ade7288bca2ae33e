#include "platform/host/PictureConverter.h"

#include <libyuv/convert_argb.h>

namespace host {

bool PictureConverter::accepts(const ui::VideoPlanes& planes) {
  return planes.width > 0 && planes.height > 0 && planes.width <= kLargestSide &&
         planes.height <= kLargestSide && planes.y && planes.u && planes.v;
}

bool PictureConverter::convert(const ui::VideoPlanes& planes, uint32_t* destination) {
  // libyuv's "ARGB" is these words in the machine's order: B, G, R, A in memory.
  return libyuv::I420ToARGB(planes.y, planes.strideY, planes.u, planes.strideUV, planes.v,
                            planes.strideUV, reinterpret_cast<uint8_t*>(destination),
                            planes.width * 4, planes.width, planes.height) == 0;
}

}  // namespace host
