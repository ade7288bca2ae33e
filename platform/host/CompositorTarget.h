#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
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

// A picture of its own that a view floating over the videos is drawn into once (a flying
// comment): sprite `id`'s pixels with their top left corner at `x`, `y` of the layer, cut to
// `clip` (layer pixels), with `alpha` multiplied in. Moving or fading it redraws nothing.
struct SpriteQuad {
  uint64_t id = 0;
  int x = 0;
  int y = 0;
  PixelRect clip;
  double alpha = 1;
  bool operator==(const SpriteQuad&) const = default;
};

// Where a composed window goes: the display, or memory in tests. It holds a layer of the views'
// pixels and a picture for each video slot and each sprite, and shows black, then the videos, then
// the sprites, then the layer over them. Pixels are handed over as they are: the layer's are
// premultiplied ARGB32 in the machine's byte order (Cairo's own), so the layer is blended as
// premultiplied (source one, destination one minus source alpha), and videos are planar YUV 4:2:0
// converted as limited range BT.601.
//
// Calls come from one thread, the main one. Every call answers or returns at once; a target
// that cannot take something (no memory for a texture) says so by answering false.
class CompositorTarget {
 public:
  virtual ~CompositorTarget() = default;

  // Where the layer lands in the window, in window pixels: its top left corner there and the
  // size it covers (a target that shows the layer unscaled reads only the corner). Set before
  // each composing; the window's own black lies around it.
  void setPlacement(const gfx::Rect& placement) { placement_ = placement; }
  const gfx::Rect& placement() const { return placement_; }
  // Called each time a showing put new pixels on the display, whichever target showed them.
  void setPresented(std::function<void()> presented) { presented_ = std::move(presented); }

  // The layer is now `width` x `height` pixels, its content unknown until updated.
  virtual bool resizeLayer(int width, int height) = 0;
  // `rect` of the layer takes new pixels: its first row starts at `pixels`, rows `stride` bytes
  // apart.
  virtual void updateLayer(const PixelRect& rect, const uint8_t* pixels, int stride) = 0;
  // Video slot `slot` now holds `planes` (copied before the call returns).
  virtual bool updateVideo(size_t slot, const ui::VideoPlanes& planes) = 0;
  // Sprite `id` now holds `width` x `height` premultiplied ARGB32 pixels as the layer's, its
  // first row at `pixels`, rows `stride` bytes apart (copied before the call returns).
  virtual bool updateSprite(uint64_t id,
                            int width,
                            int height,
                            const uint8_t* pixels,
                            int stride) = 0;
  // As updateSprite, where the target holds sprite `id` at this size already and only `changed`
  // of its pixels differ from what it holds; a target that cannot take a part takes it all.
  virtual bool updateSpritePart(uint64_t id,
                                int width,
                                int height,
                                const uint8_t* pixels,
                                int stride,
                                const PixelRect& changed) {
    (void)changed;
    return updateSprite(id, width, height, pixels, stride);
  }
  // Memory of `width` x `height` words (rows `width` words apart) that the target keeps sprite
  // `id`'s pixels in, to draw them there: a sprite handed over in this memory is taken without
  // a copy. It holds what the target took for `id` last if that was of this size, else anything.
  // Null from a target that keeps no such memory (it uploads what it takes).
  virtual uint32_t* spriteMemory(uint64_t id, int width, int height) {
    (void)id;
    (void)width;
    (void)height;
    return nullptr;
  }
  // Sprite `id` is shown no more; what it held may go.
  virtual void dropSprite(uint64_t id) = 0;
  // Shows black, each of `videos` in order, each of `sprites` in order, then the layer.
  virtual void show(const std::vector<VideoQuad>& videos,
                    const std::vector<SpriteQuad>& sprites) = 0;

 protected:
  // A showing reached the display.
  void presented() const {
    if (presented_)
      presented_();
  }

 private:
  gfx::Rect placement_;
  std::function<void()> presented_;
};

}  // namespace host
