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
  // The same, from a session done with the picture: an implementation may keep `frame`'s memory
  // and leave its own older picture of the same size in its place, sparing a copy of each
  // picture (the session fills it whole again).
  virtual void keepFrame(VideoFrame& frame) { displayFrame(frame); }
};

}  // namespace media
