#include "platform/host/Compositor.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/base/SequenceChecker.h"
#include "platform/gfx/Canvas.h"
#include "platform/ui/Animator.h"
#include "platform/ui/VideoView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace host {

namespace {
// A place in window points as whole pixels of a layer, within it.
PixelRect toPixels(const gfx::Rect& r, double scale, int width, int height) {
  const int x0 = std::clamp(static_cast<int>(std::floor(r.minX() * scale)), 0, width);
  const int y0 = std::clamp(static_cast<int>(std::floor(r.minY() * scale)), 0, height);
  const int x1 = std::clamp(static_cast<int>(std::ceil(r.maxX() * scale)), 0, width);
  const int y1 = std::clamp(static_cast<int>(std::ceil(r.maxY() * scale)), 0, height);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Limits drawing on `cr` to `places` (whole pixels of its target) and clears them there, for
// drawing them again; its transform stays as it was.
void clipAndClear(cairo_t* cr, const std::vector<PixelRect>& places) {
  cairo_matrix_t points;
  cairo_get_matrix(cr, &points);
  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  for (const auto& p : places)
    cairo_rectangle(cr, p.x, p.y, p.width, p.height);
  cairo_clip(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_matrix(cr, &points);
}

// The smallest place around `r` whose edges fall on whole pixels at `scale`.
gfx::Rect onWholePixels(const gfx::Rect& r, double scale) {
  const double x0 = std::floor(r.minX() * scale), y0 = std::floor(r.minY() * scale);
  return {x0 / scale, y0 / scale, (std::ceil(r.maxX() * scale) - x0) / scale,
          (std::ceil(r.maxY() * scale) - y0) / scale};
}

gfx::Rect scaled(const gfx::Rect& r, double scale) {
  return {r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale};
}
}  // namespace

Compositor::Compositor(CompositorTarget& target) : target_(target) {}

Compositor::~Compositor() {
  canvas_.reset();
  if (layer_)
    cairo_surface_destroy(layer_);
}

bool Compositor::fitLayer(int width, int height) {
  if (layer_ && width == width_ && height == height_)
    return false;
  canvas_.reset();
  if (layer_)
    cairo_surface_destroy(layer_);
  layer_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  width_ = width;
  height_ = height;
  ++layersMade_;
  return true;
}

void Compositor::drawLayer(ui::Window& window, const std::vector<PixelRect>& places, double scale) {
  if (!canvas_)
    canvas_ = std::make_unique<gfx::Canvas>(layer_, scale);
  cairo_t* cr = canvas_->native();
  cairo_save(cr);
  clipAndClear(cr, places);
  window.renderLayer(*canvas_);
  cairo_restore(cr);
  cairo_surface_flush(layer_);
  const uint8_t* data = cairo_image_surface_get_data(layer_);
  const int stride = cairo_image_surface_get_stride(layer_);
  for (const auto& p : places) {
    target_.updateLayer(p, data + size_t(p.y) * size_t(stride) + size_t(p.x) * 4, stride);
    ++layerUpdates_;
  }
}

bool Compositor::drawSprite(ui::View& view,
                            const gfx::Rect& extent,
                            double scale,
                            const std::optional<gfx::Rect>& changed,
                            Sprite& sprite) {
  constexpr int kLargestSide = 8192;
  const int width = static_cast<int>(std::ceil(extent.width() * scale));
  const int height = static_cast<int>(std::ceil(extent.height() * scale));
  if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide)
    return false;
  const size_t words = size_t(width) * size_t(height);
  // Drawn again only where it changed when the rest is still what the target holds: a banner
  // whose count pops draws its count at each frame, not all of it.
  PixelRect place{0, 0, width, height};
  const bool same = sprite.held && sprite.scale == scale && sprite.extent == extent;
  // Drawn straight into the target's own memory where it keeps one, which holds the sprite as
  // it took it last; else into memory of the compositor's, kept for small sprites.
  uint32_t* memory = target_.spriteMemory(sprite.id, width, height);
  if (memory)
    sprite.pixels = {};
  const bool inPart = changed && same && (memory || sprite.pixels.size() == words);
  if (inPart) {
    place = toPixels(changed->offsetBy(-extent.x(), -extent.y()), scale, width, height);
    if (place.width <= 0 || place.height <= 0)
      return true;
  } else if (memory) {
    std::fill_n(memory, words, 0u);
  } else {
    try {
      sprite.pixels.assign(words, 0);
    } catch (const std::bad_alloc&) {
      sprite.pixels = {};
      return false;
    }
  }
  uint8_t* data = reinterpret_cast<uint8_t*>(memory ? memory : sprite.pixels.data());
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width, height, width * 4);
  bool taken = false;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    {
      gfx::Canvas canvas(surface, scale);
      if (inPart)
        clipAndClear(canvas.native(), {place});
      // renderContent starts at the bounds' origin; the sprite starts where the drawing does.
      const gfx::Rect b = view.presentationBounds();
      canvas.translate(b.x() - extent.x(), b.y() - extent.y());
      if (inPart)
        view.renderContentWithinClip(canvas);
      else
        view.renderContent(canvas);
    }
    cairo_surface_flush(surface);
    taken = inPart ? target_.updateSpritePart(sprite.id, width, height, data, width * 4, place)
                   : target_.updateSprite(sprite.id, width, height, data, width * 4);
    ++spriteUpdates_;
    spritePixelsDrawn_ += uint64_t(place.width) * uint64_t(place.height);
  }
  cairo_surface_destroy(surface);
  sprite.extent = extent;
  sprite.scale = scale;
  if (!taken || words > kKeptSpriteWords)
    sprite.pixels = {};
  return taken;
}

bool Compositor::compose(ui::Window& window, double scale) {
  BASE_DCHECK_MAIN_THREAD();
  // Everything moves to where it is now before anything is measured or drawn: drawing then
  // marks nothing more.
  ui::Animator::shared().catchUp();
  window.layoutIfNeeded();
  const gfx::Size size = window.bounds().size;
  const int width = std::max(1, static_cast<int>(std::lround(size.width * scale)));
  const int height = std::max(1, static_cast<int>(std::lround(size.height * scale)));
  if (fitLayer(width, height)) {
    if (cairo_surface_status(layer_) != CAIRO_STATUS_SUCCESS ||
        !target_.resizeLayer(width, height)) {
      // Tried again on the next showing.
      canvas_.reset();
      cairo_surface_destroy(layer_);
      layer_ = nullptr;
      return false;
    }
    window.setNeedsDisplay();
  }
  if (window_.lock().get() != &window) {
    window_ = window.weak_from_this();
    window.setNeedsDisplay();
  }

  std::vector<ui::Window::FloatingPlacement> floating;
  const auto placements = window.placeVideos(&floating);
  // A picture that came first since its view was last drawn needs the view's hole in the
  // layer.
  for (const auto& p : placements) {
    if (p.view->pictureSerial() > 0 && !p.view->hasLeftHole())
      window.setNeedsDisplayInRect(p.visible);
  }
  const bool asked = window.takeNeedsDisplay();
  std::vector<PixelRect> places;
  for (const auto& r : window.takeDirtyRects()) {
    const PixelRect p = toPixels(r, scale, width_, height_);
    if (p.width > 0 && p.height > 0)
      places.push_back(p);
  }
  if (!places.empty())
    drawLayer(window, places, scale);
  bool videosChanged = slots_.size() != placements.size();
  slots_.resize(placements.size());
  std::vector<VideoQuad> quads;
  for (size_t i = 0; i < placements.size(); ++i) {
    const auto& p = placements[i];
    Slot& slot = slots_[i];
    const uint64_t serial = p.view->pictureSerial();
    if (slot.view.lock() != p.view || slot.serial != serial) {
      gfx::Size pictureSize;
      bool taken = false;
      p.view->withPicture([&](const ui::VideoPlanes& planes) {
        pictureSize = {double(planes.width), double(planes.height)};
        taken = target_.updateVideo(i, planes);
      });
      ++videoUpdates_;
      slot.view = p.view;
      slot.serial = serial;
      slot.pictureSize = taken ? pictureSize : gfx::Size{};
      videosChanged = true;
    }
    if (slot.pictureSize.isEmpty())
      continue;
    const auto placed = ui::VideoView::place(slot.pictureSize, p.frame, p.view->fillsBounds());
    const gfx::Rect source(0, 0, slot.pictureSize.width, slot.pictureSize.height);
    quads.push_back({i, source, scaled(placed.whole, scale),
                     scaled(p.visible.intersection(placed.destination), scale)});
  }
  bool spritesChanged = false;
  for (auto& sprite : sprites_)
    sprite.seen = false;
  std::vector<SpriteQuad> spriteQuads;
  for (const auto& f : floating) {
    auto it = std::find_if(sprites_.begin(), sprites_.end(),
                           [&](const Sprite& s) { return s.view.lock() == f.view; });
    if (it == sprites_.end()) {
      sprites_.push_back({f.view, nextSpriteId_++});
      it = sprites_.end() - 1;
    }
    Sprite& sprite = *it;
    sprite.seen = true;
    // The sprite keeps the place it holds while the view draws within it, or within not much
    // more: a banner whose count pops out past it and back is drawn whole once, then only where
    // it changes.
    const gfx::Rect drawn = f.view->drawnExtent();
    // On whole pixels of the view's own: what it draws lands on the same pixels of the sprite
    // whichever place the sprite holds.
    gfx::Rect extent = onWholePixels(drawn, scale);
    if (sprite.held && sprite.scale == scale) {
      const gfx::Rect both = sprite.extent.unionWith(extent);
      if (both.width() * both.height() <= 2 * extent.width() * extent.height())
        extent = both;
    }
    const uint64_t serial = f.view->floatingContentSerial();
    if (!sprite.held || sprite.serial != serial || sprite.scale != scale ||
        sprite.extent != extent) {
      sprite.held = drawSprite(*f.view, extent, scale, f.view->takeFloatingChange(), sprite);
      sprite.serial = serial;
      spritesChanged = true;
    }
    if (!sprite.held)
      continue;
    const PixelRect clip = toPixels(f.visible, scale, width_, height_);
    if (clip.width <= 0 || clip.height <= 0)
      continue;
    // Whole pixels: a moving sprite is placed, never resampled. The view moves only (it floats),
    // so the place it holds lies where its drawing does, as far from it as in the view.
    spriteQuads.push_back(
        {sprite.id, static_cast<int>(std::lround((f.frame.x() + extent.x() - drawn.x()) * scale)),
         static_cast<int>(std::lround((f.frame.y() + extent.y() - drawn.y()) * scale)), clip,
         f.alpha});
  }
  for (auto it = sprites_.begin(); it != sprites_.end();) {
    if (it->seen) {
      ++it;
      continue;
    }
    // Also one the target did not take: it may have made memory for it.
    target_.dropSprite(it->id);
    it = sprites_.erase(it);
  }

  if (everShown_ && !asked && places.empty() && !videosChanged && quads == shown_ &&
      !spritesChanged && spriteQuads == shownSprites_)
    return false;
  target_.show(quads, spriteQuads);
  shown_ = std::move(quads);
  shownSprites_ = std::move(spriteQuads);
  everShown_ = true;
  return true;
}

}  // namespace host
