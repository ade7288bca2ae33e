#include "platform/host/Compositor.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/base/SequenceChecker.h"
#include "platform/gfx/Canvas.h"
#include "platform/host/PixelRects.h"
#include "platform/ui/Animator.h"
#include "platform/ui/VideoView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace host {

namespace {
using rects::intersection;
using rects::isEmpty;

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
void clipAndClear(cairo_t* cr, const std::vector<gfx::Rect>& places) {
  cairo_matrix_t points;
  cairo_get_matrix(cr, &points);
  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  for (const auto& p : places)
    cairo_rectangle(cr, p.x(), p.y(), p.width(), p.height());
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
  for (auto& layer : layers_)
    freeLayer(layer);
}

size_t Compositor::layersHeld() const {
  return size_t(std::count_if(layers_.begin(), layers_.end(),
                              [](const Layer& l) { return l.surface != nullptr; }));
}

void Compositor::freeLayer(Layer& layer) {
  layer.canvas.reset();
  if (layer.surface)
    cairo_surface_destroy(layer.surface);
  layer.surface = nullptr;
}

bool Compositor::fitLayers(int width, int height) {
  if (sized_ && width == width_ && height == height_)
    return false;
  for (auto& layer : layers_) {
    freeLayer(layer);
    layer.present = false;
  }
  width_ = width;
  height_ = height;
  sized_ = true;
  return true;
}

bool Compositor::drawLayer(ui::Window& window,
                           size_t index,
                           const gfx::Region& places,
                           double scale) {
  Layer& layer = layers_[index];
  const bool made = !layer.surface;
  if (made) {
    // Made clear: what lies outside the places is clear already (the layer held nothing).
    layer.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
    if (cairo_surface_status(layer.surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(layer.surface);
      layer.surface = nullptr;
      return false;
    }
    layer.tiles.reset(width_, height_);
    ++layersMade_;
  }
  if (!layer.canvas)
    layer.canvas = std::make_unique<gfx::Canvas>(layer.surface, scale);
  cairo_t* cr = layer.canvas->native();
  cairo_save(cr);
  clipAndClear(cr, places.rects());
  window.renderLayer(*layer.canvas, index);
  cairo_restore(cr);
  cairo_surface_flush(layer.surface);
  const auto* data = cairo_image_surface_get_data(layer.surface);
  const int stride = cairo_image_surface_get_stride(layer.surface);
  for (const auto& p : places.rects())
    layer.tiles.mark(reinterpret_cast<const uint32_t*>(data), stride / 4, rects::outward(p));
  if (!layer.tiles.holdsAnything()) {
    // Nothing left in it: its memory goes, and it is shown no more.
    freeLayer(layer);
    target_.dropLayer(index);
    return true;
  }
  // A target making the layer anew knows nothing of it: all of it goes, clear outside the places.
  const gfx::Region& handed = made ? gfx::Region(gfx::Rect(0, 0, width_, height_)) : places;
  target_.updateLayer(index, handed, data, stride, layer.tiles);
  layerUpdates_ += handed.rects().size();
  return true;
}

bool Compositor::fitSprite(Sprite& sprite, int width, int height) {
  const size_t words = size_t(width) * size_t(height);
  // Memory of up to twice the size serves: a sprite's count that pops and goes back grows and
  // shrinks it by a little.
  const auto serves = [&](size_t capacity) { return capacity >= words && capacity <= 2 * words; };
  if (sprite.pixels && serves(sprite.capacity)) {
    sprite.width = width;
    sprite.height = height;
    return true;
  }
  spare(sprite);
  auto best = spares_.end();
  for (auto it = spares_.begin(); it != spares_.end(); ++it) {
    if (serves(it->capacity) && (best == spares_.end() || it->capacity < best->capacity))
      best = it;
  }
  if (best != spares_.end()) {
    sprite.pixels = std::move(best->pixels);
    sprite.capacity = best->capacity;
    spareWords_ -= best->capacity;
    spares_.erase(best);
  } else {
    try {
      sprite.pixels = std::make_unique_for_overwrite<uint32_t[]>(words);
    } catch (const std::bad_alloc&) {
      sprite.pixels.reset();
      sprite.capacity = 0;
      sprite.width = sprite.height = 0;
      return false;
    }
    sprite.capacity = words;
  }
  sprite.width = width;
  sprite.height = height;
  return true;
}

void Compositor::spare(Sprite& sprite) {
  if (!sprite.pixels)
    return;
  const size_t capacity = sprite.capacity;
  SpritePixels pixels = std::move(sprite.pixels);
  sprite.capacity = 0;
  if (capacity > kSpareWords)
    return;
  // The oldest make room.
  while (!spares_.empty() && spareWords_ + capacity > kSpareWords) {
    spareWords_ -= spares_.front().capacity;
    spares_.erase(spares_.begin());
  }
  spares_.push_back({std::move(pixels), capacity});
  spareWords_ += capacity;
}

bool Compositor::drawSprite(ui::View& view,
                            const gfx::Rect& extent,
                            double scale,
                            double phaseX,
                            double phaseY,
                            const std::optional<gfx::Rect>& changed,
                            Sprite& sprite,
                            PixelRect& changedPart) {
  constexpr int kLargestSide = 8192;
  const int width = static_cast<int>(std::ceil(extent.width() * scale + phaseX));
  const int height = static_cast<int>(std::ceil(extent.height() * scale + phaseY));
  if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide)
    return false;
  // Drawn again only where it changed when the rest is still what it holds: a banner whose
  // count pops draws its count at each frame, not all of it.
  const bool inPart = changed && sprite.held && sprite.scale == scale && sprite.extent == extent &&
                      sprite.phaseX == phaseX && sprite.phaseY == phaseY && sprite.width == width &&
                      sprite.height == height;
  PixelRect place{0, 0, width, height};
  if (inPart) {
    place = toPixels(changed->offsetBy(phaseX / scale - extent.x(), phaseY / scale - extent.y()),
                     scale, width, height);
    if (isEmpty(place)) {
      changedPart = {};
      return true;
    }
  } else {
    if (!fitSprite(sprite, width, height))
      return false;
    std::fill_n(sprite.pixels.get(), size_t(width) * size_t(height), 0u);
  }
  uint8_t* data = reinterpret_cast<uint8_t*>(sprite.pixels.get());
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width, height, width * 4);
  bool taken = false;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    {
      gfx::Canvas canvas(surface, scale);
      if (inPart)
        clipAndClear(canvas.native(), {gfx::Rect(place.x, place.y, place.width, place.height)});
      // renderContent starts at the bounds' origin; the sprite starts where the drawing does.
      const gfx::Rect b = view.presentationBounds();
      canvas.translate(b.x() - extent.x() + phaseX / scale, b.y() - extent.y() + phaseY / scale);
      ui::RenderPass pass;
      pass.withinClip = inPart;
      view.renderContent(canvas, pass);
    }
    cairo_surface_flush(surface);
    taken = target_.updateSprite(sprite.id, width, height, data, width * 4, place);
    ++spriteUpdates_;
    spritePixelsDrawn_ += uint64_t(place.width) * uint64_t(place.height);
  }
  cairo_surface_destroy(surface);
  sprite.extent = extent;
  sprite.scale = scale;
  sprite.phaseX = phaseX;
  sprite.phaseY = phaseY;
  changedPart = place;
  return taken;
}

void Compositor::addReordered(const std::vector<ShownSprite>& nowShown,
                              gfx::Region& changed) const {
  // Each sprite shown before and now, in the order now, with its place in the order before.
  std::vector<std::pair<size_t, const ShownSprite*>> both;
  for (const auto& n : nowShown) {
    const auto before = std::find_if(shownSprites_.begin(), shownSprites_.end(),
                                     [&](const ShownSprite& s) { return s.quad.id == n.quad.id; });
    if (before != shownSprites_.end())
      both.emplace_back(size_t(before - shownSprites_.begin()), &n);
  }
  const auto byOrderBefore = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (std::is_sorted(both.begin(), both.end(), byOrderBefore))
    return;
  for (size_t i = 0; i < both.size(); ++i) {
    for (size_t j = i + 1; j < both.size(); ++j) {
      if (both[i].first < both[j].first)
        continue;
      const PixelRect over = intersection(both[i].second->rect, both[j].second->rect);
      if (!isEmpty(over))
        changed.add(gfx::Rect(over.x, over.y, over.width, over.height));
    }
  }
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
  const gfx::Rect whole(0, 0, width, height);
  gfx::Region changed;
  if (fitLayers(width, height)) {
    if (!target_.resizeLayers(width, height)) {
      // Tried again on the next showing.
      sized_ = false;
      return false;
    }
    window.setNeedsDisplay();
    everShown_ = false;
  }
  if (window_.lock().get() != &window) {
    window_ = window.weak_from_this();
    window.setNeedsDisplay();
  }
  if (!everShown_)
    changed.add(whole);

  std::vector<ui::Window::FloatingPlacement> floating;
  const auto placements = window.placeVideos(&floating);
  const size_t layerCount = window.layerCount();
  // A picture that came first since its view was last drawn needs the view's hole in the
  // layers.
  for (const auto& p : placements) {
    if (p.view->pictureSerial() > 0 && !p.view->hasLeftHole())
      window.setNeedsDisplayInRect(p.visible);
  }
  const bool asked = window.takeNeedsDisplay();
  layers_.resize(std::max(layers_.size(), layerCount));
  for (size_t index = 0; index < ui::Window::kMostLayers; ++index) {
    gfx::Region places;
    for (const auto& r : window.takeDirtyRects(index)) {
      const PixelRect p = toPixels(r, scale, width_, height_);
      places.add(gfx::Rect(p.x, p.y, p.width, p.height));
    }
    if (index >= layers_.size())
      continue;
    Layer& layer = layers_[index];
    if (index >= layerCount) {
      if (layer.present && layer.surface) {
        changed.add(whole);
        target_.dropLayer(index);
      }
      freeLayer(layer);
      layer.present = false;
      continue;
    }
    if (!layer.present) {
      // A layer that comes is drawn whole.
      places = gfx::Region(whole);
      layer.present = true;
    }
    if (places.isEmpty())
      continue;
    const bool held = layer.surface != nullptr;
    if (!drawLayer(window, index, places, scale)) {
      // Drawn whole on the next showing.
      layer.present = false;
      continue;
    }
    if (held || layer.surface)
      changed.add(places);
  }

  bool videosChanged = slots_.size() != placements.size();
  slots_.resize(placements.size());
  std::vector<VideoQuad> quads;
  std::vector<size_t> fresh;
  for (size_t i = 0; i < placements.size(); ++i) {
    const auto& p = placements[i];
    Slot& slot = slots_[i];
    const uint64_t serial = p.view->pictureSerial();
    if (slot.view.lock() != p.view || slot.serial != serial) {
      // Taken under the source's lock, converted after it is let go.
      const auto picture = p.view->picture();
      const gfx::Size pictureSize =
          picture ? gfx::Size{double(picture->width), double(picture->height)} : gfx::Size{};
      const bool taken = picture && target_.updateVideo(i, *picture);
      ++videoUpdates_;
      slot.view = p.view;
      slot.serial = serial;
      slot.pictureSize = taken ? pictureSize : gfx::Size{};
      videosChanged = true;
      fresh.push_back(i);
    }
    if (slot.pictureSize.isEmpty())
      continue;
    const auto placed = ui::VideoView::place(slot.pictureSize, p.frame, p.view->fillsBounds());
    const gfx::Rect source(0, 0, slot.pictureSize.width, slot.pictureSize.height);
    quads.push_back({i, source, scaled(placed.whole, scale),
                     scaled(p.visible.intersection(placed.destination), scale)});
  }
  const auto clipOf = [](const VideoQuad& q) {
    const PixelRect p = rects::outward(q.clip);
    return gfx::Rect(p.x, p.y, p.width, p.height);
  };
  for (const auto& q : quads) {
    if (std::find(fresh.begin(), fresh.end(), q.slot) != fresh.end())
      changed.add(clipOf(q));
  }
  if (quads != shown_) {
    for (const auto& q : shown_)
      changed.add(clipOf(q));
    for (const auto& q : quads)
      changed.add(clipOf(q));
  }

  for (auto& sprite : sprites_)
    sprite.seen = false;
  std::vector<ShownSprite> nowShown;
  const auto toRect = [](const PixelRect& p) { return gfx::Rect(p.x, p.y, p.width, p.height); };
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
    // Where the place it holds starts in the window's pixels. Drawn that far past a whole pixel,
    // its edges land on the pixels where a picture taken has them; moved, it is placed on whole
    // pixels, never resampled.
    const double x = (f.frame.x() + extent.x() - drawn.x()) * scale;
    const double y = (f.frame.y() + extent.y() - drawn.y()) * scale;
    const double phaseX = x - std::floor(x), phaseY = y - std::floor(y);
    // Come to rest elsewhere than whole pixels away from where it was drawn: drawn again once.
    // At rest means still for a few showings: a gift row pushed up by each new gift lies still
    // for a showing or a few between pushes, and drawn whole at each stop it was drawn four
    // times as often as it came. Until then the window is asked for the next showing, so that
    // the drawing comes also where nothing else moves.
    const bool still = sprite.held && x == sprite.lastX && y == sprite.lastY;
    sprite.showingsStill = still ? sprite.showingsStill + 1 : 0;
    const bool offItsPixels = sprite.held && (phaseX != sprite.phaseX || phaseY != sprite.phaseY);
    const bool restsOffItsPixels = offItsPixels && sprite.showingsStill >= kShowingsToRest;
    if (offItsPixels && !restsOffItsPixels)
      window.setNeedsComposite();
    sprite.lastX = x;
    sprite.lastY = y;
    const uint64_t serial = f.view->floatingContentSerial();
    PixelRect redrawn{};
    bool drawnWhole = false;
    const bool anew =
        !sprite.held || sprite.scale != scale || sprite.extent != extent || restsOffItsPixels;
    if (anew || sprite.serial != serial) {
      const bool wasHeld = sprite.held;
      // Drawn anew, it takes the phase where it lies. Changed in part, it keeps the phase of its
      // pixels and is drawn again only where it changed (a moving banner whose count pops): it
      // is placed on whole pixels meanwhile, and drawn anew once where it comes to rest.
      const double drawnX = anew ? phaseX : sprite.phaseX;
      const double drawnY = anew ? phaseY : sprite.phaseY;
      sprite.held = drawSprite(*f.view, extent, scale, drawnX, drawnY, f.view->takeFloatingChange(),
                               sprite, redrawn);
      sprite.serial = serial;
      drawnWhole = !wasHeld || (redrawn == PixelRect{0, 0, sprite.width, sprite.height});
    }
    if (!sprite.held)
      continue;
    const PixelRect clip = toPixels(f.visible, scale, width_, height_);
    if (isEmpty(clip))
      continue;
    // The view moves only (it floats), so the place it holds lies where its drawing does, as far
    // from it as in the view.
    const SpriteQuad quad{sprite.id, static_cast<int>(std::lround(x - sprite.phaseX)),
                          static_cast<int>(std::lround(y - sprite.phaseY)), clip, f.alpha};
    const PixelRect rect = intersection({quad.x, quad.y, sprite.width, sprite.height}, clip);
    nowShown.push_back({quad, rect, f.layersUnder});
    auto before = std::find_if(shownSprites_.begin(), shownSprites_.end(),
                               [&](const ShownSprite& s) { return s.quad.id == sprite.id; });
    if (drawnWhole || before == shownSprites_.end() || before->quad != quad ||
        before->layersUnder != f.layersUnder) {
      // Moved, faded, come or drawn anew: where it was and where it is.
      changed.add(toRect(rect));
    } else if (!isEmpty(redrawn)) {
      changed.add(toRect(intersection(
          rect, {quad.x + redrawn.x, quad.y + redrawn.y, redrawn.width, redrawn.height})));
    }
  }
  for (const auto& s : shownSprites_) {
    const bool same = std::any_of(nowShown.begin(), nowShown.end(), [&](const ShownSprite& n) {
      return n.quad == s.quad && n.layersUnder == s.layersUnder;
    });
    if (!same)
      changed.add(toRect(s.rect));
  }
  addReordered(nowShown, changed);
  for (auto it = sprites_.begin(); it != sprites_.end();) {
    if (it->seen) {
      ++it;
      continue;
    }
    // Also one the target did not take: it may have made memory for it.
    target_.dropSprite(it->id);
    spare(*it);
    it = sprites_.erase(it);
  }

  // Bottom to top: each layer, then the sprites over it.
  std::vector<ShownItem> items;
  size_t next = 0;
  const auto layersUpTo = [&](size_t end) {
    for (; next < std::min(end, layerCount); ++next) {
      if (layers_[next].surface)
        items.push_back(ShownItem::ofLayer(next));
    }
  };
  for (const auto& s : nowShown) {
    layersUpTo(s.layersUnder);
    items.push_back(ShownItem::ofSprite(s.quad));
  }
  layersUpTo(layerCount);
  const auto layersOf = [](const std::vector<ShownItem>& list) {
    std::vector<size_t> out;
    for (const auto& item : list) {
      if (item.kind == ShownItem::Kind::Layer)
        out.push_back(item.layer);
    }
    return out;
  };
  // A layer that came or went: everything, as what lies over it may have.
  if (layersOf(items) != layersOf(shownItems_))
    changed.add(whole);

  if (everShown_ && !asked && changed.isEmpty() && !videosChanged && quads == shown_ &&
      items == shownItems_)
    return false;
  target_.show(quads, items, changed.intersection(whole));
  shown_ = std::move(quads);
  shownItems_ = std::move(items);
  shownSprites_ = std::move(nowShown);
  everShown_ = true;
  return true;
}

}  // namespace host
