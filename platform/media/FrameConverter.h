#pragma once

#include <cstdint>
#include <vector>

#include "platform/media/VideoFrame.h"

struct SwsContext;

namespace media {

// Turns I420 pictures into straight-alpha RGBA (opaque) for showing them on screen.
class FrameConverter {
 public:
  FrameConverter() = default;
  ~FrameConverter();
  FrameConverter(const FrameConverter&) = delete;
  FrameConverter& operator=(const FrameConverter&) = delete;

  // Width * height * 4 bytes, or empty for an empty frame.
  std::vector<uint8_t> toRGBA(const VideoFrame& frame);

 private:
  SwsContext* context_ = nullptr;
};

}  // namespace media
