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

// Rows composed together: a band of the window's width stays in the cache from the picture's
// scaling to the last blend over it (and is one row of the layers' squares).
constexpr int kBandRows = 32;
}  // namespace

SoftwareTarget::SoftwareTarget(FrameSource frame, Flush flush)
    : frameSource_(std::move(frame)), flush_(std::move(flush)) {}

bool SoftwareTarget::resizeLayers(int width, int height) {
  BASE_DCHECK_MAIN_THREAD();
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  layers_.clear();
  // Everything is composed anew at the next showing.
  lastFrame_.reset();
  pending_.clear();
  return true;
}

void SoftwareTarget::updateLayer(size_t layer,
                                 const gfx::Region& /*changed*/,
                                 const uint8_t* pixels,
                                 int stride,
                                 const TileCoverage& tiles) {
  BASE_DCHECK_MAIN_THREAD();
  if (!pixels || stride % 4 != 0)
    return;
  if (layer >= layers_.size())
    layers_.resize(layer + 1);
  Held& held = layers_[layer];
  held.pixels = reinterpret_cast<const uint32_t*>(pixels);
  held.width = width_;
  held.height = height_;
  held.rowWords = stride / 4;
  // The compositor looked at the squares as it drew them: what it saw is taken, not worked out
  // again over the same pixels.
  held.tiles = tiles;
}

void SoftwareTarget::dropLayer(size_t layer) {
  BASE_DCHECK_MAIN_THREAD();
  if (layer < layers_.size())
    layers_[layer] = Held{};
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
  return PictureConverter::convert(planes, p.pixels.data());
}

bool SoftwareTarget::updateSprite(uint64_t id,
                                  int width,
                                  int height,
                                  const uint8_t* pixels,
                                  int stride,
                                  const PixelRect& changed) {
  BASE_DCHECK_MAIN_THREAD();
  if (width <= 0 || height <= 0 || width > PictureConverter::kLargestSide ||
      height > PictureConverter::kLargestSide || !pixels || stride < width * 4 || stride % 4 != 0) {
    dropSprite(id);
    return false;
  }
  Held& held = sprites_[id];
  const auto* words = reinterpret_cast<const uint32_t*>(pixels);
  const bool anew = held.pixels != words || held.width != width || held.height != height ||
                    held.rowWords != stride / 4;
  held.pixels = words;
  held.width = width;
  held.height = height;
  held.rowWords = stride / 4;
  if (anew) {
    held.tiles.reset(width, height);
    held.tiles.mark(words, held.rowWords, {0, 0, width, height});
  } else {
    held.tiles.mark(words, held.rowWords, intersection(changed, {0, 0, width, height}));
  }
  return true;
}

void SoftwareTarget::dropSprite(uint64_t id) {
  BASE_DCHECK_MAIN_THREAD();
  sprites_.erase(id);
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
                               const std::vector<ShownItem>& items) {
  // Premultiplied `over` of held pixels onto the window's, at (x, y) of the layers, faded to
  // `level`, only over the squares that hold something (most of a room's layers over the
  // camera are clear, and so is most of a gift banner's picture around its bar).
  const auto over = [&](const Held& held, const PixelRect& cut, int x, int y, int level) {
    held.tiles.forEachRun({cut.x - x, cut.y - y, cut.width, cut.height}, [&](const PixelRect& run) {
      PixelBlend::over(
          reinterpret_cast<const uint8_t*>(held.pixels + ptrdiff_t(run.y) * held.rowWords + run.x),
          held.rowWords * 4, windowAt(frame, x + run.x, y + run.y), frame.stride, run.width,
          run.height, level);
    });
  };
  paintPictures(frame, place, videos);
  for (const auto& item : items) {
    if (item.kind == ShownItem::Kind::Layer) {
      if (item.layer >= layers_.size() || !layers_[item.layer].pixels)
        continue;
      over(layers_[item.layer], place, 0, 0, 255);
      continue;
    }
    const SpriteQuad& q = item.sprite;
    auto it = sprites_.find(q.id);
    if (it == sprites_.end())
      continue;
    const Held& sprite = it->second;
    const PixelRect cut =
        intersection(place, intersection({q.x, q.y, sprite.width, sprite.height}, q.clip));
    if (isEmpty(cut))
      continue;
    over(sprite, cut, q.x, q.y, int(std::lround(std::clamp(q.alpha, 0.0, 1.0) * 255)));
  }
}

void SoftwareTarget::show(const std::vector<VideoQuad>& videos,
                          const std::vector<ShownItem>& items,
                          const gfx::Region& changed) {
  BASE_DCHECK_MAIN_THREAD();
  const std::optional<PixelFrame> frame = frameSource_ ? frameSource_() : std::nullopt;
  if (!frame || !frame->pixels || width_ <= 0 || frame->stride % 4 != 0) {
    pending_.add(changed);
    return;
  }
  originX_ = int(std::lround(placement().x()));
  originY_ = int(std::lround(placement().y()));
  // Places of the layers that fall inside the window.
  const PixelRect inWindow =
      intersection({0, 0, width_, height_}, {-originX_, -originY_, frame->width, frame->height});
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
    pending_.add(changed);
    for (const auto& r : pending_.rects())
      places.push_back(intersection(outward(r), inWindow));
  }
  pending_.clear();
  for (const auto& place : places) {
    if (isEmpty(place))
      continue;
    // A band at a time: what lands on its rows is laid over them while the picture's pixels
    // scaled there are still in the cache.
    for (int y = place.y; y < place.y + place.height;) {
      const int end = std::min(place.y + place.height, (y / kBandRows + 1) * kBandRows);
      blendInto(*frame, {place.x, y, place.width, end - y}, videos, items);
      y = end;
    }
    if (!everything)
      flushed.push_back({originX_ + place.x, originY_ + place.y, place.width, place.height});
  }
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
