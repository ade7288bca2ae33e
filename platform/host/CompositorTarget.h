#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Region.h"
#include "platform/ui/VideoView.h"

namespace host {

class TileCoverage;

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

// One thing shown over the videos, bottom to top: a layer of the views, or a sprite.
struct ShownItem {
  enum class Kind { Layer, Sprite };
  Kind kind = Kind::Layer;
  size_t layer = 0;
  SpriteQuad sprite;
  static ShownItem ofLayer(size_t layer) { return {Kind::Layer, layer, {}}; }
  static ShownItem ofSprite(const SpriteQuad& quad) { return {Kind::Sprite, 0, quad}; }
  bool operator==(const ShownItem&) const = default;
};

// Where a composed window goes: the display, or memory in tests. It holds layers of the views'
// pixels and a picture for each video slot and each sprite, and shows black, then the videos,
// then the layers and sprites in the order given. The pixels of layers and sprites are the
// compositor's: premultiplied ARGB32 in the machine's byte order (Cairo's own), blended as
// premultiplied (source one, destination one minus source alpha); what is handed over stays
// where it is, unchanged, until the next call that names the same layer or sprite (or resizes
// or drops it), so a target reads it there when it shows it or copies it as it takes it, as
// suits it. Videos are planar YUV 4:2:0 converted as limited range BT.601, copied before the
// call returns.
//
// Calls come from one thread, the main one. Every call answers or returns at once; a target
// that cannot take something (no memory for a texture) says so by answering false.
class CompositorTarget {
 public:
  virtual ~CompositorTarget() = default;

  // Where the layers land in the window, in window pixels: their top left corner there and the
  // size they cover (a target that shows the layers unscaled reads only the corner). Set before
  // each composing; the window's own black lies around it.
  void setPlacement(const gfx::Rect& placement) { placement_ = placement; }
  const gfx::Rect& placement() const { return placement_; }
  // Called each time a showing put new pixels on the display, whichever target showed them.
  void setPresented(std::function<void()> presented) { presented_ = std::move(presented); }

  // Every layer is now `width` x `height` pixels, its content unknown until updated.
  virtual bool resizeLayers(int width, int height) = 0;
  // Layer `layer`'s pixels (all of them: the first row starts at `pixels`, rows `stride` bytes
  // apart) are new in `changed` (layer pixels, whole-number edges). `tiles` says which of its
  // squares hold anything now: the compositor looks as it draws them, so a target that blends
  // only those squares takes it (a copy) instead of reading the pixels again; it is the
  // compositor's, and changes with the next call that names the layer.
  virtual void updateLayer(size_t layer,
                           const gfx::Region& changed,
                           const uint8_t* pixels,
                           int stride,
                           const TileCoverage& tiles) = 0;
  // Layer `layer` holds nothing and is not shown; what the target kept of it may go.
  virtual void dropLayer(size_t layer) = 0;
  // Video slot `slot` now holds `planes` (copied before the call returns).
  virtual bool updateVideo(size_t slot, const ui::VideoPlanes& planes) = 0;
  // Sprite `id` is `width` x `height` pixels, its first row at `pixels`, rows `stride` bytes
  // apart, new in `changed` (all of it when its size or memory is new).
  virtual bool updateSprite(uint64_t id,
                            int width,
                            int height,
                            const uint8_t* pixels,
                            int stride,
                            const PixelRect& changed) = 0;
  // Sprite `id` is shown no more; what the target kept of it may go.
  virtual void dropSprite(uint64_t id) = 0;
  // Shows black, each of `videos` in order, then each of `items` in order. `changed` holds
  // every place of the window (layer pixels) that shows something else than at the last
  // showing, all of it at the first one after resizeLayers: a target that draws only what
  // changed draws there.
  virtual void show(const std::vector<VideoQuad>& videos,
                    const std::vector<ShownItem>& items,
                    const gfx::Region& changed) = 0;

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
