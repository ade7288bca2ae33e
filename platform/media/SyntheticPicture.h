#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/media/VideoFrame.h"

namespace media {

// The picture of a synthetic camera: moving colour bands, a grain that drifts (so the encoder
// sees detail the way it would from a real sensor), a bouncing block, and a clock with
// milliseconds, so that motion, freezes and delays show in the pushed video. The back and front
// cameras have different colours and say which one they are.
class SyntheticPicture {
 public:
  void render(VideoFrame& frame, double seconds, bool front, bool torch);

  // Draws `text` (digits, ':', '.', ' ' and capital letters A-Z) in luma with a dark outline.
  static void drawText(VideoFrame& frame,
                       const std::string& text,
                       int x,
                       int y,
                       int scale,
                       uint8_t luma);

 private:
  std::vector<int8_t> grain_;
  std::vector<uint8_t> ramp_;
  int grainW_ = 0, grainH_ = 0;
};

}  // namespace media
