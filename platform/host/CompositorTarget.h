#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gfx/Geometry.h"
#include "platform/ui/VideoView.h"

namespace host {

// A rectangle of whole pixels.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelRect&) const = default;
};

// One video picture placed in the layer: `source` of the picture of video slot `slot` (in the
// picture's pixels, the whole picture) goes to `destination` (in layer pixels), cut to `clip`
// (layer pixels). Cutting rather than cropping the source keeps a picture scaled by a fraction
// exactly where a picture taken draws it.
struct VideoQuad {
  size_t slot = 0;
  gfx::Rect source;
  gfx::Rect destination;
  gfx::Rect clip;
  bool operator==(const VideoQuad&) const = default;
};

// Where a composed window goes: the display, or memory in tests. It holds a layer of the views'
// pixels and a picture for each video slot, and shows black, then the videos, then the layer
// over them. Pixels are handed over as they are: the layer's are premultiplied ARGB32 in the
// machine's byte order (Cairo's own), so the layer is blended as premultiplied (source one,
// destination one minus source alpha), and videos are planar YUV 4:2:0 converted as limited
// range BT.601.
//
// Calls come from one thread, the main one. Every call answers or returns at once; a target
// that cannot take something (no memory for a texture) says so by answering false.
class CompositorTarget {
 public:
  virtual ~CompositorTarget() = default;

  // The layer is now `width` x `height` pixels, its content unknown until updated.
  virtual bool resizeLayer(int width, int height) = 0;
  // `rect` of the layer takes new pixels: its first row starts at `pixels`, rows `stride` bytes
  // apart.
  virtual void updateLayer(const PixelRect& rect, const uint8_t* pixels, int stride) = 0;
  // Video slot `slot` now holds `planes` (copied before the call returns).
  virtual bool updateVideo(size_t slot, const ui::VideoPlanes& planes) = 0;
  // Shows black, each of `videos` in order, then the layer.
  virtual void show(const std::vector<VideoQuad>& videos) = 0;
};

}  // namespace host
