#pragma once

#include "platform/media/VideoFrame.h"

struct SwsContext;

namespace media {

// Brings a captured picture to the pushed size: the largest centred part of the source with the
// target's aspect ratio is cut out and scaled (aspect fill), so nothing is stretched.
class FrameScaler {
 public:
  FrameScaler() = default;
  ~FrameScaler();
  FrameScaler(const FrameScaler&) = delete;
  FrameScaler& operator=(const FrameScaler&) = delete;

  // Answers false when the sizes are unusable (empty frames).
  bool scale(const VideoFrame& source, VideoFrame& target);

  // The centred crop of a w x h source that has the aspect ratio of tw x th (even numbers).
  static void cropRect(int w, int h, int tw, int th, int& x, int& y, int& cw, int& ch);

 private:
  SwsContext* context_ = nullptr;
  int srcW_ = 0, srcH_ = 0, dstW_ = 0, dstH_ = 0;
};

}  // namespace media
