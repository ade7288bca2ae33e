#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Region.h"
#include "platform/host/CompositorTarget.h"
#include "platform/host/TileCoverage.h"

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

// Brings a target up to date with a window, doing only what changed, in the tree's order
// (ui::WindowComposition): the plain views are drawn into layers kept from one showing to the
// next, again only where the window marked a layer for redrawing (Window::takeDirtyRects), and
// only those places are handed to the target; video views' pictures go to it as the source's
// planes, only when a new one came and only for views that can be seen. A floating view shown
// apart (ui::View::setFloatsOverVideo) is drawn into a sprite of its own when it is new or what
// it shows changed, and placed where it is, between the layers, at each showing. A layer that
// holds nothing has no memory. Nothing is shown when nothing changed.
//
// What changed is worked out here, once, as a region of the window's pixels (gfx::Region) handed
// to the target with its quads. The pixels of layers and sprites are the compositor's: the
// target reads them where they are or copies them (CompositorTarget).
//
// Main thread only. The window may change between calls in any way; layers of a new size are
// drawn whole.
class Compositor {
 public:
  explicit Compositor(CompositorTarget& target);
  ~Compositor();
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;

  // Composes `window` at `scale` pixels a point; answers whether anything was shown.
  bool compose(ui::Window& window, double scale);

  // What the work came to, for tests and benchmarks: layers made, places of layers drawn and
  // handed over, and pictures handed over.
  uint64_t layersMade() const { return layersMade_; }
  uint64_t layerUpdates() const { return layerUpdates_; }
  uint64_t videoUpdates() const { return videoUpdates_; }
  uint64_t spriteUpdates() const { return spriteUpdates_; }
  // Pixels of sprites drawn (a sprite drawn again only where it changed counts those).
  uint64_t spritePixelsDrawn() const { return spritePixelsDrawn_; }
  // Layers holding memory now.
  size_t layersHeld() const;

 private:
  struct Layer {
    cairo_surface_t* surface = nullptr;
    std::unique_ptr<gfx::Canvas> canvas;
    TileCoverage tiles;
    // Found by the last walk (a layer that was not is drawn whole when it comes).
    bool present = false;
  };
  struct Slot {
    std::weak_ptr<ui::VideoView> view;
    uint64_t serial = 0;
    gfx::Size pictureSize;
  };
  // Pixels of a sprite, written whole before they are read: left uninitialised when made, as a
  // new comment's sprite comes many times a second.
  using SpritePixels = std::unique_ptr<uint32_t[]>;
  struct Sprite {
    std::weak_ptr<const ui::View> view;
    uint64_t id = 0;
    uint64_t serial = 0;
    double scale = 0;
    gfx::Rect extent;  // of the view's own coordinates that it holds
    // How far past a whole pixel of the window its drawing started when drawn (its pixels
    // are drawn that far in), and where it was placed last (window pixels, unrounded).
    double phaseX = 0, phaseY = 0;
    double lastX = -1, lastY = -1;
    int showingsStill = 0;  // in a row, at the place it has now
    int width = 0, height = 0;
    SpritePixels pixels;
    size_t capacity = 0;  // words `pixels` holds, width x height or a few more
    bool held = false;    // the target took its pixels
    bool seen = false;    // placed in this showing
  };
  // A sprite as last shown: where its pixels landed.
  struct ShownSprite {
    SpriteQuad quad;
    PixelRect rect;
    size_t layersUnder = 0;
  };
  // Adds to `changed` where two sprites shown before and now overlap whose order changed: the
  // tree put one over the other while neither moved.
  void addReordered(const std::vector<ShownSprite>& nowShown, gfx::Region& changed) const;
  bool fitLayers(int width, int height);
  void freeLayer(Layer& layer);
  // Draws `places` of layer `index` (making its memory) and hands them over; answers false when
  // there was no memory for it.
  bool drawLayer(ui::Window& window, size_t index, const gfx::Region& places, double scale);
  // Draws `view`'s drawing (`extent` of its own coordinates) into `sprite` at `scale`: only
  // `changed` (of the view's coordinates) where the sprite holds the rest as it is, else whole.
  // Adds to `changedPart` the sprite's pixels drawn again.
  bool drawSprite(ui::View& view,
                  const gfx::Rect& extent,
                  double scale,
                  double phaseX,
                  double phaseY,
                  const std::optional<gfx::Rect>& changed,
                  Sprite& sprite,
                  PixelRect& changedPart);
  // Gives `sprite` memory for `width` x `height` pixels, keeping its own where it holds as
  // many, else a spare's.
  bool fitSprite(Sprite& sprite, int width, int height);
  // Keeps the memory of a sprite that goes for one that comes, within kSpareWords.
  void spare(Sprite& sprite);

  CompositorTarget& target_;
  // The window the layers hold.
  std::weak_ptr<const ui::View> window_;
  std::vector<Layer> layers_;
  int width_ = 0;
  int height_ = 0;
  bool sized_ = false;
  std::vector<Slot> slots_;
  std::vector<VideoQuad> shown_;
  std::vector<Sprite> sprites_;
  std::vector<ShownItem> shownItems_;
  std::vector<ShownSprite> shownSprites_;
  uint64_t nextSpriteId_ = 1;
  bool everShown_ = false;
  // Memory of sprites gone, for those to come: a new banner's sprite takes memory in use already
  // instead of pages fresh from the system, each faulted in as it is cleared and handed back
  // when it goes. Newest last.
  struct Spare {
    SpritePixels pixels;
    size_t capacity = 0;
  };
  static constexpr size_t kSpareWords = size_t{1} << 20;
  // Showings a floating view lies still before it is at rest (about a quarter second at the
  // camera's 25 pictures a second).
  static constexpr int kShowingsToRest = 6;
  std::vector<Spare> spares_;
  size_t spareWords_ = 0;
  uint64_t layersMade_ = 0;
  uint64_t layerUpdates_ = 0;
  uint64_t videoUpdates_ = 0;
  uint64_t spriteUpdates_ = 0;
  uint64_t spritePixelsDrawn_ = 0;
};

}  // namespace host
