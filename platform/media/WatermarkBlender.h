#pragma once

#include <memory>
#include <vector>

#include "platform/media/VideoFrame.h"
#include "platform/media/WatermarkImage.h"

namespace media {

// Blends a watermark into I420 frames. The image is converted once (scaled to its frame and
// turned into Y, U, V and alpha planes) when it is set; each frame then costs one blend over the
// watermark's area only.
class WatermarkBlender {
 public:
  // Null or an invalid image removes the watermark.
  void setImage(std::shared_ptr<const WatermarkImage> image);
  bool hasImage() const { return w_ > 0; }
  void blend(VideoFrame& frame) const;

  // The largest side of a watermark's frame, in video pixels.
  static constexpr double kMaxSide = 4096;

 private:
  int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
  std::vector<uint8_t> Y_, A_;       // w x h
  std::vector<uint8_t> U_, V_, AC_;  // (w/2) x (h/2), chroma alpha
};

}  // namespace media
