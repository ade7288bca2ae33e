/*
 * Allocates one I420 buffer for a frame size and fills its three planes with memset.
 */
#include "platform/media/VideoFrame.h"

#include <cstring>

namespace media {

// Odd sizes round down, e.g. 641 x 481 becomes 640 x 480; a side of 1 or less leaves an empty
// frame.
VideoFrame::VideoFrame(int width, int height) : width_(width & ~1), height_(height & ~1) {
  if (width_ <= 0 || height_ <= 0) {
    width_ = height_ = 0;
    return;
  }
  data_.resize(lumaSize() + 2 * chromaSize());
}

void VideoFrame::fill(uint8_t yv, uint8_t uv, uint8_t vv) {
  if (empty())
    return;
  std::memset(y(), yv, lumaSize());
  std::memset(u(), uv, chromaSize());
  std::memset(v(), vv, chromaSize());
}

}  // namespace media
