#include "platform/host/SoftwareTarget.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/base/SequenceChecker.h"
#include "platform/host/PixelBlend.h"
#include "platform/host/PixelRects.h"

namespace host {

namespace {
using rects::intersection;
using rects::isEmpty;
using rects::landing;
using rects::outward;

// More places than this in one showing are handed over as the one place around them all.
constexpr size_t kMostPlaces = 8;
// Rows composed together: a band of the window's width stays in the cache from the picture's
// scaling to the last blend over it (and is one row of the layer's squares).
constexpr int kBandRows = 32;

// Where a sprite's pixels land, cut to its clip.
PixelRect spriteRect(const SpriteQuad& q, int width, int height) {
  return intersection({q.x, q.y, width, height}, q.clip);
}

std::vector<PixelRect> tidy(const std::vector<PixelRect>& places, const PixelRect& bounds) {
  return rects::tidy(places, bounds, kMostPlaces);
}
}  // namespace

SoftwareTarget::SoftwareTarget(FrameSource frame, Flush flush)
    : frameSource_(std::move(frame)), flush_(std::move(flush)) {}

bool SoftwareTarget::resizeLayer(int width, int height) {
  BASE_DCHECK_MAIN_THREAD();
  width_ = height_ = 0;
  try {
    layer_.assign(size_t(std::max(0, width)) * size_t(std::max(0, height)), 0);
  } catch (const std::bad_alloc&) {
    layer_.clear();
    return false;
  }
  width_ = width;
  height_ = height;
  layerTiles_.reset(width, height);
  pending_ = {{0, 0, width, height}};
  return true;
}

void SoftwareTarget::updateLayer(const PixelRect& rect, const uint8_t* pixels, int stride) {
  BASE_DCHECK_MAIN_THREAD();
  const PixelRect cut = intersection(rect, {0, 0, width_, height_});
  if (isEmpty(cut))
    return;
  const uint8_t* first =
      pixels + size_t(cut.y - rect.y) * size_t(stride) + size_t(cut.x - rect.x) * 4;
  rects::copyRows(
      reinterpret_cast<uint8_t*>(&layer_[size_t(cut.y) * size_t(width_) + size_t(cut.x)]),
      size_t(width_) * 4, first, size_t(stride), cut.width, cut.height);
  layerTiles_.mark(layer_.data(), width_, cut);
  pending_.push_back(cut);
}

bool SoftwareTarget::updateVideo(size_t slot, const ui::VideoPlanes& planes) {
  BASE_DCHECK_MAIN_THREAD();
  if (!PictureConverter::accepts(planes))
    return false;
  if (slot >= pictures_.size())
    pictures_.resize(slot + 1);
  Picture& p = pictures_[slot];
  if (p.pixels.empty() || p.width != planes.width || p.height != planes.height) {
    p = Picture{};
    try {
      p.pixels.resize(size_t(planes.width) * size_t(planes.height));
    } catch (const std::bad_alloc&) {
      p = Picture{};
      return false;
    }
    p.width = planes.width;
    p.height = planes.height;
  }
  // Converted at its own size, then scaled where it lands at each showing of that place.
  if (!PictureConverter::convert(planes, p.pixels.data()))
    return false;
  p.fresh = true;
  return true;
}

uint8_t* SoftwareTarget::windowAt(const PixelFrame& frame, int x, int y) const {
  return frame.pixels + ptrdiff_t(originY_ + y) * frame.stride + ptrdiff_t(originX_ + x) * 4;
}

void SoftwareTarget::paintPictures(const PixelFrame& frame,
                                   const PixelRect& place,
                                   const std::vector<VideoQuad>& videos) {
  // Black where no picture lands; a camera filling the window leaves none to paint.
  const bool covered = std::any_of(videos.begin(), videos.end(), [&](const VideoQuad& q) {
    return q.slot < pictures_.size() && !pictures_[q.slot].pixels.empty() &&
           intersection(intersection(place, outward(q.clip)), landing(q)) == place;
  });
  if (!covered) {
    for (int row = 0; row < place.height; ++row)
      std::memset(windowAt(frame, place.x, place.y + row), 0, size_t(place.width) * 4);
  }
  for (const auto& q : videos) {
    if (q.slot >= pictures_.size() || pictures_[q.slot].pixels.empty())
      continue;
    const Picture& p = pictures_[q.slot];
    const PixelRect at = landing(q);
    const PixelRect cut = intersection(intersection(place, outward(q.clip)), at);
    if (isEmpty(cut))
      continue;
    // Scaled as a renderer samples a texture, bilinear, and only within `cut`.
    scaler_.scale(reinterpret_cast<const uint8_t*>(p.pixels.data()), p.width * 4, p.width, p.height,
                  windowAt(frame, cut.x, cut.y), frame.stride, at.width, at.height,
                  {cut.x - at.x, cut.y - at.y, cut.width, cut.height});
    pixelsScaled_ += uint64_t(cut.width) * uint64_t(cut.height);
  }
}

void SoftwareTarget::blendInto(const PixelFrame& frame,
                               const PixelRect& place,
                               const std::vector<VideoQuad>& videos,
                               const std::vector<SpriteQuad>& sprites) {
  // Premultiplied `over` of a picture's pixels onto the window's, faded to `level`.
  const auto over = [&](const uint32_t* pixels, int width, const PixelRect& from, int x, int y,
                        int level) {
    uint8_t* to = windowAt(frame, x, y);
    PixelBlend::over(reinterpret_cast<const uint8_t*>(pixels + ptrdiff_t(from.y) * width + from.x),
                     width * 4, to, frame.stride, from.width, from.height, level);
  };
  paintPictures(frame, place, videos);
  for (const auto& q : sprites) {
    auto it = sprites_.find(q.id);
    if (it == sprites_.end())
      continue;
    const Sprite& sprite = it->second;
    const PixelRect cut = intersection(place, spriteRect(q, sprite.width, sprite.height));
    if (isEmpty(cut))
      continue;
    const int level = int(std::lround(std::clamp(q.alpha, 0.0, 1.0) * 255));
    // Only over its squares that hold something.
    sprite.tiles.forEachRun(
        {cut.x - q.x, cut.y - q.y, cut.width, cut.height}, [&](const PixelRect& run) {
          over(sprite.pixels.get(), sprite.width, run, q.x + run.x, q.y + run.y, level);
        });
  }
  // The layer, only over its squares that hold something.
  layerTiles_.forEachRun(
      place, [&](const PixelRect& run) { over(layer_.data(), width_, run, run.x, run.y, 255); });
}

bool SoftwareTarget::updateSprite(uint64_t id,
                                  int width,
                                  int height,
                                  const uint8_t* pixels,
                                  int stride) {
  BASE_DCHECK_MAIN_THREAD();
  if (width <= 0 || height <= 0 || width > PictureConverter::kLargestSide ||
      height > PictureConverter::kLargestSide || !pixels) {
    dropSprite(id);
    return false;
  }
  Sprite& sprite = sprites_[id];
  const bool inPlace =
      sprite.pixels && pixels == reinterpret_cast<const uint8_t*>(sprite.pixels.get());
  if (inPlace && (sprite.width != width || sprite.height != height || stride != width * 4))
    return false;  // the memory spriteMemory gave, handed back as another size
  if (!fit(sprite, width, height)) {
    sprites_.erase(id);
    return false;
  }
  // Drawn in place (spriteMemory) or copied in.
  if (!inPlace)
    rects::copyRows(reinterpret_cast<uint8_t*>(sprite.pixels.get()), size_t(width) * 4, pixels,
                    size_t(stride), width, height);
  sprite.tiles.reset(width, height);
  sprite.tiles.mark(sprite.pixels.get(), width, {0, 0, width, height});
  sprite.fresh = true;
  return true;
}

bool SoftwareTarget::updateSpritePart(uint64_t id,
                                      int width,
                                      int height,
                                      const uint8_t* pixels,
                                      int stride,
                                      const PixelRect& changed) {
  BASE_DCHECK_MAIN_THREAD();
  auto it = sprites_.find(id);
  const PixelRect part = intersection(changed, {0, 0, width, height});
  if (it == sprites_.end() || it->second.width != width || it->second.height != height || !pixels ||
      isEmpty(part))
    return updateSprite(id, width, height, pixels, stride);
  Sprite& sprite = it->second;
  if (pixels != reinterpret_cast<const uint8_t*>(sprite.pixels.get()))
    rects::copyRows(
        reinterpret_cast<uint8_t*>(&sprite.pixels[size_t(part.y) * size_t(width) + size_t(part.x)]),
        size_t(width) * 4, pixels + size_t(part.y) * size_t(stride) + size_t(part.x) * 4,
        size_t(stride), part.width, part.height);
  sprite.tiles.mark(sprite.pixels.get(), width, part);
  sprite.freshPart = isEmpty(sprite.freshPart) ? part : rects::unite(sprite.freshPart, part);
  return true;
}

bool SoftwareTarget::fit(Sprite& sprite, int width, int height) {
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

void SoftwareTarget::spare(Sprite& sprite) {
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

uint32_t* SoftwareTarget::spriteMemory(uint64_t id, int width, int height) {
  BASE_DCHECK_MAIN_THREAD();
  if (width <= 0 || height <= 0 || width > PictureConverter::kLargestSide ||
      height > PictureConverter::kLargestSide)
    return nullptr;
  auto [it, made] = sprites_.try_emplace(id);
  Sprite& sprite = it->second;
  const bool resized = sprite.width != width || sprite.height != height;
  if (!fit(sprite, width, height)) {
    sprites_.erase(it);
    return nullptr;
  }
  if (made || resized) {
    // Not shown until it is handed over: nothing of it is marked as holding anything.
    sprite.tiles.reset(width, height);
  }
  return sprite.pixels.get();
}

void SoftwareTarget::dropSprite(uint64_t id) {
  BASE_DCHECK_MAIN_THREAD();
  auto it = sprites_.find(id);
  if (it == sprites_.end())
    return;
  spare(it->second);
  sprites_.erase(it);
}

void SoftwareTarget::show(const std::vector<VideoQuad>& videos,
                          const std::vector<SpriteQuad>& sprites) {
  BASE_DCHECK_MAIN_THREAD();
  const std::optional<PixelFrame> frame = frameSource_ ? frameSource_() : std::nullopt;
  if (!frame || !frame->pixels || width_ <= 0 || frame->stride % 4 != 0)
    return;
  originX_ = int(std::lround(placement().x()));
  originY_ = int(std::lround(placement().y()));
  const PixelRect layerBounds{0, 0, width_, height_};
  // Places of the layer that fall inside the window.
  const PixelRect inWindow =
      intersection(layerBounds, {-originX_, -originY_, frame->width, frame->height});

  std::vector<PixelRect> videoPlaces;
  for (const auto& q : videos) {
    if (q.slot < pictures_.size() && pictures_[q.slot].fresh)
      videoPlaces.push_back(outward(q.clip));
  }
  if (videos != shown_) {
    for (const auto& q : shown_)
      videoPlaces.push_back(outward(q.clip));
    for (const auto& q : videos)
      videoPlaces.push_back(outward(q.clip));
  }
  // A sprite that moved, faded, went or has new pixels all over: where it was and where it is;
  // one that stays put with new pixels in part: that part.
  std::vector<PixelRect> spritePlaces;
  std::vector<PixelRect> spriteRects;
  const auto isFresh = [&](uint64_t id) {
    auto it = sprites_.find(id);
    return it != sprites_.end() && it->second.fresh;
  };
  for (const auto& q : sprites) {
    auto it = sprites_.find(q.id);
    const PixelRect rect =
        it == sprites_.end() ? PixelRect{} : spriteRect(q, it->second.width, it->second.height);
    spriteRects.push_back(rect);
    if (isFresh(q.id) ||
        std::find(shownSprites_.begin(), shownSprites_.end(), q) == shownSprites_.end()) {
      spritePlaces.push_back(rect);
    } else if (it != sprites_.end() && !isEmpty(it->second.freshPart)) {
      const PixelRect& part = it->second.freshPart;
      spritePlaces.push_back(
          intersection(rect, {q.x + part.x, q.y + part.y, part.width, part.height}));
    }
  }
  for (size_t i = 0; i < shownSprites_.size(); ++i) {
    const SpriteQuad& q = shownSprites_[i];
    if (isFresh(q.id) || std::find(sprites.begin(), sprites.end(), q) == sprites.end())
      spritePlaces.push_back(shownSpriteRects_[i]);
  }
  for (auto& [id, sprite] : sprites_) {
    sprite.fresh = false;
    sprite.freshPart = {};
  }
  // A picture not shown now is drawn when its view shows again (its quad is new).
  for (auto& p : pictures_)
    p.fresh = false;

  // A new window surface (a resize, or the first showing) or a moved picture: all of it.
  const bool everything =
      lastFrame_ != frame || lastOriginX_ != originX_ || lastOriginY_ != originY_;
  std::vector<PixelRect> places;
  std::vector<PixelRect> flushed;
  if (everything) {
    for (int row = 0; row < frame->height; ++row)
      std::memset(frame->pixels + size_t(row) * size_t(frame->stride), 0, size_t(frame->width) * 4);
    places = {inWindow};
    flushed = {{0, 0, frame->width, frame->height}};
  } else {
    places = pending_;
    places.insert(places.end(), videoPlaces.begin(), videoPlaces.end());
    places.insert(places.end(), spritePlaces.begin(), spritePlaces.end());
    places = tidy(places, inWindow);
  }
  for (const auto& place : places) {
    if (isEmpty(place))
      continue;
    // A band at a time: what lands on its rows is laid over them while the picture's pixels
    // scaled there are still in the cache.
    for (int y = place.y; y < place.y + place.height;) {
      const int end = std::min(place.y + place.height, (y / kBandRows + 1) * kBandRows);
      blendInto(*frame, {place.x, y, place.width, end - y}, videos, sprites);
      y = end;
    }
    if (!everything)
      flushed.push_back({originX_ + place.x, originY_ + place.y, place.width, place.height});
  }
  pending_.clear();
  shown_ = videos;
  shownSprites_ = sprites;
  shownSpriteRects_ = std::move(spriteRects);
  lastFrame_ = frame;
  lastOriginX_ = originX_;
  lastOriginY_ = originY_;
  if (flushed.empty())
    return;
  if (flush_)
    flush_(flushed);
  presented();
}

}  // namespace host
