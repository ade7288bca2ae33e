#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gfx/Geometry.h"
#include "platform/host/CompositorTarget.h"

typedef struct _cairo_surface cairo_surface_t;

namespace gfx {
class Canvas;
}
namespace ui {
class VideoView;
class View;
class Window;
}  // namespace ui

namespace host {

// Brings a target up to date with a window, doing only what changed: the views are drawn into a
// layer kept from one showing to the next, again only where the window was marked for
// redrawing (Window::takeDirtyRects), and only those places are handed to the target; video
// views' pictures go to it as the source's planes, only when a new one came and only for views
// that can be seen (Window::placeVideos). A floating view (ui::View::setFloatsOverVideo) is
// drawn into a sprite of its own when it is new or what it shows changed, and placed where it is
// at each showing. Nothing is shown when nothing changed.
//
// Main thread only. The window may change between calls in any way; a layer of a new size is
// drawn whole.
class Compositor {
 public:
  explicit Compositor(CompositorTarget& target);
  ~Compositor();
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;

  // Composes `window` at `scale` pixels a point; answers whether anything was shown.
  bool compose(ui::Window& window, double scale);

  // What the work came to, for tests and benchmarks: layers made, places of the layer drawn and
  // handed over, and pictures handed over.
  uint64_t layersMade() const { return layersMade_; }
  uint64_t layerUpdates() const { return layerUpdates_; }
  uint64_t videoUpdates() const { return videoUpdates_; }
  uint64_t spriteUpdates() const { return spriteUpdates_; }
  // Pixels of sprites drawn (a sprite drawn again only where it changed counts those).
  uint64_t spritePixelsDrawn() const { return spritePixelsDrawn_; }

 private:
  struct Slot {
    std::weak_ptr<ui::VideoView> view;
    uint64_t serial = 0;
    gfx::Size pictureSize;
  };
  struct Sprite {
    std::weak_ptr<const ui::View> view;
    uint64_t id = 0;
    uint64_t serial = 0;
    double scale = 0;
    gfx::Rect extent;  // of the view's own coordinates that it holds
    // What the target took, kept to draw again only where the view changed (not kept for a
    // sprite past kKeptSpriteWords: drawn whole each time), where the target keeps no memory
    // to draw sprites in.
    std::vector<uint32_t> pixels;
    bool held = false;  // the target took its pixels
    bool seen = false;  // placed in this showing
  };
  static constexpr size_t kKeptSpriteWords = size_t(1) << 20;
  bool fitLayer(int width, int height);
  // Draws `view`'s drawing (`extent` of its own coordinates) into `sprite` at `scale`: only
  // `changed` (of the view's coordinates) where the sprite holds the rest as it is, else whole.
  bool drawSprite(ui::View& view,
                  const gfx::Rect& extent,
                  double scale,
                  const std::optional<gfx::Rect>& changed,
                  Sprite& sprite);
  void drawLayer(ui::Window& window, const std::vector<PixelRect>& places, double scale);

  CompositorTarget& target_;
  // The window the layer holds.
  std::weak_ptr<const ui::View> window_;
  cairo_surface_t* layer_ = nullptr;
  std::unique_ptr<gfx::Canvas> canvas_;
  int width_ = 0;
  int height_ = 0;
  std::vector<Slot> slots_;
  std::vector<VideoQuad> shown_;
  std::vector<Sprite> sprites_;
  std::vector<SpriteQuad> shownSprites_;
  uint64_t nextSpriteId_ = 1;
  bool everShown_ = false;
  uint64_t layersMade_ = 0;
  uint64_t layerUpdates_ = 0;
  uint64_t videoUpdates_ = 0;
  uint64_t spriteUpdates_ = 0;
  uint64_t spritePixelsDrawn_ = 0;
};

}  // namespace host
