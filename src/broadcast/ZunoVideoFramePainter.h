#pragma once

#include "platform/gfx/Canvas.h"
#include "platform/media/FrameConverter.h"
#include "platform/media/VideoFrame.h"
#include "platform/ui/VideoView.h"

// Draws a camera picture into a view's bounds, filling them (cropped) or fitting inside them.
class ZunoVideoFramePainter {
 public:
  void paint(gfx::Canvas& canvas,
             const media::VideoFrame& frame,
             const gfx::Rect& bounds,
             bool aspectFill);
  // The frame's planes as a window shows them (valid while the frame lives and is unchanged).
  static ui::VideoPlanes planesOf(const media::VideoFrame& frame);

 private:
  media::FrameConverter converter_;
};
