#pragma once

#include "platform/gfx/Geometry.h"
#include "platform/media/VideoFrame.h"

namespace media {

// Where a session shows its picture: the preview view implements this. displayFrame() runs on
// the kit's capture thread with the processed picture (as pushed); an implementation copies
// what it needs and redraws on the main queue.
class PreviewTarget {
 public:
  virtual ~PreviewTarget() = default;
  // The view's bounds size in points (read on the main thread).
  virtual gfx::Size previewSize() const = 0;
  virtual void displayFrame(const VideoFrame& /*frame*/) {}
};

}  // namespace media
