#include "platform/host/SoftwareTarget.h"

#include <pixman.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/base/SequenceChecker.h"

namespace host {

namespace {
// More places than this in one showing are handed over as the one place around them all: past
// a few, each place's own overhead outweighs the pixels it spares.
constexpr size_t kMostPlaces = 8;
// A picture is never scaled beyond this many pixels a side, whatever place a view gives it.
constexpr int kLargestScaledSide = 8192;

bool isEmpty(const PixelRect& r) {
  return r.width <= 0 || r.height <= 0;
}

PixelRect intersection(const PixelRect& a, const PixelRect& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.width, b.x + b.width);
  const int y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

PixelRect unite(const PixelRect& a, const PixelRect& b) {
  if (isEmpty(a))
    return b;
  if (isEmpty(b))
    return a;
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width);
  const int y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

// The whole pixels `r` touches.
PixelRect outward(const gfx::Rect& r) {
  const int x0 = static_cast<int>(std::floor(r.minX()));
  const int y0 = static_cast<int>(std::floor(r.minY()));
  return {x0, y0, static_cast<int>(std::ceil(r.maxX())) - x0,
          static_cast<int>(std::ceil(r.maxY())) - y0};
}

// Where a quad's picture lands, in whole layer pixels: its place rounded, as a renderer samples
// it (pixel centres within the place).
PixelRect landing(const VideoQuad& q) {
  const int x0 = static_cast<int>(std::lround(q.destination.minX()));
  const int y0 = static_cast<int>(std::lround(q.destination.minY()));
  return {x0, y0, static_cast<int>(std::lround(q.destination.maxX())) - x0,
          static_cast<int>(std::lround(q.destination.maxY())) - y0};
}

// `places` cut to `bounds`, without empty ones, as at most kMostPlaces.
std::vector<PixelRect> tidy(const std::vector<PixelRect>& places, const PixelRect& bounds) {
  std::vector<PixelRect> out;
  PixelRect all;
  for (const auto& p : places) {
    const PixelRect cut = intersection(p, bounds);
    if (isEmpty(cut))
      continue;
    out.push_back(cut);
    all = unite(all, cut);
  }
  if (out.size() > kMostPlaces)
    return {all};
  return out;
}
}  // namespace

SoftwareTarget::SoftwareTarget(FrameSource frame, Flush flush)
    : frameSource_(std::move(frame)), flush_(std::move(flush)) {}

SoftwareTarget::~SoftwareTarget() {
  if (layerImage_)
    pixman_image_unref(layerImage_);
  sws_freeContext(scaler_);
}

void SoftwareTarget::setOrigin(int x, int y) {
  originX_ = x;
  originY_ = y;
}

bool SoftwareTarget::resizeLayer(int width, int height) {
  BASE_DCHECK_MAIN_THREAD();
  if (layerImage_)
    pixman_image_unref(layerImage_);
  layerImage_ = nullptr;
  width_ = height_ = 0;
  try {
    const size_t count = size_t(std::max(0, width)) * size_t(std::max(0, height));
    layer_.assign(count, 0);
    backdrop_.assign(count, 0xff000000u);
  } catch (const std::bad_alloc&) {
    layer_.clear();
    backdrop_.clear();
    return false;
  }
  layerImage_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, layer_.data(), width * 4);
  if (!layerImage_)
    return false;
  width_ = width;
  height_ = height;
  pending_ = {{0, 0, width, height}};
  // The backdrop is black again: every picture is put back on it at the next showing.
  shown_.clear();
  return true;
}

void SoftwareTarget::updateLayer(const PixelRect& rect, const uint8_t* pixels, int stride) {
  BASE_DCHECK_MAIN_THREAD();
  const PixelRect cut = intersection(rect, {0, 0, width_, height_});
  if (isEmpty(cut))
    return;
  const uint8_t* first =
      pixels + size_t(cut.y - rect.y) * size_t(stride) + size_t(cut.x - rect.x) * 4;
  for (int row = 0; row < cut.height; ++row) {
    std::memcpy(&layer_[size_t(cut.y + row) * size_t(width_) + size_t(cut.x)],
                first + size_t(row) * size_t(stride), size_t(cut.width) * 4);
  }
  pending_.push_back(cut);
}

bool SoftwareTarget::updateVideo(size_t slot, const ui::VideoPlanes& planes) {
  BASE_DCHECK_MAIN_THREAD();
  if (planes.width <= 0 || planes.height <= 0 || !planes.y || !planes.u || !planes.v)
    return false;
  if (slot >= pictures_.size())
    pictures_.resize(slot + 1);
  Picture& p = pictures_[slot];
  const int cw = (planes.width + 1) / 2, ch = (planes.height + 1) / 2;
  try {
    p.y.resize(size_t(planes.width) * size_t(planes.height));
    p.u.resize(size_t(cw) * size_t(ch));
    p.v.resize(size_t(cw) * size_t(ch));
  } catch (const std::bad_alloc&) {
    p = Picture{};
    return false;
  }
  for (int row = 0; row < planes.height; ++row)
    std::memcpy(&p.y[size_t(row) * size_t(planes.width)], planes.y + size_t(row) * planes.strideY,
                size_t(planes.width));
  for (int row = 0; row < ch; ++row) {
    std::memcpy(&p.u[size_t(row) * size_t(cw)], planes.u + size_t(row) * planes.strideUV,
                size_t(cw));
    std::memcpy(&p.v[size_t(row) * size_t(cw)], planes.v + size_t(row) * planes.strideUV,
                size_t(cw));
  }
  p.width = planes.width;
  p.height = planes.height;
  p.fresh = true;
  return true;
}

void SoftwareTarget::scalePicture(Picture& p, int width, int height) {
  if (!p.fresh && p.scaledWidth == width && p.scaledHeight == height)
    return;
  p.fresh = false;
  p.scaledWidth = p.scaledHeight = 0;
  if (p.width <= 0 || width <= 0 || height <= 0 || width > kLargestScaledSide ||
      height > kLargestScaledSide)
    return;
  try {
    p.scaled.resize(size_t(width) * size_t(height));
  } catch (const std::bad_alloc&) {
    p.scaled.clear();
    return;
  }
  // Limited-range BT.601, the conversion swscale assumes for YUV without being told, which is
  // how the kit converts the camera's pictures for pictures taken.
  scaler_ = sws_getCachedContext(scaler_, p.width, p.height, AV_PIX_FMT_YUV420P, width, height,
                                 AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
  if (!scaler_)
    return;
  const int cw = (p.width + 1) / 2;
  const uint8_t* const source[3] = {p.y.data(), p.u.data(), p.v.data()};
  const int sourceStrides[3] = {p.width, cw, cw};
  uint8_t* const destination[1] = {reinterpret_cast<uint8_t*>(p.scaled.data())};
  const int destinationStrides[1] = {width * 4};
  sws_scale(scaler_, source, sourceStrides, 0, p.height, destination, destinationStrides);
  p.scaledWidth = width;
  p.scaledHeight = height;
  pixelsConverted_ += uint64_t(width) * uint64_t(height);
}

void SoftwareTarget::paintBackdrop(const PixelRect& place, const std::vector<VideoQuad>& videos) {
  for (int row = 0; row < place.height; ++row)
    std::fill_n(&backdrop_[size_t(place.y + row) * size_t(width_) + size_t(place.x)], place.width,
                0xff000000u);
  for (const auto& q : videos) {
    if (q.slot >= pictures_.size())
      continue;
    const Picture& p = pictures_[q.slot];
    const PixelRect at = landing(q);
    if (p.scaledWidth != at.width || p.scaledHeight != at.height)
      continue;
    const PixelRect cut = intersection(intersection(place, outward(q.clip)), at);
    for (int row = 0; row < cut.height; ++row) {
      const uint32_t* from =
          &p.scaled[size_t(cut.y - at.y + row) * size_t(at.width) + size_t(cut.x - at.x)];
      std::memcpy(&backdrop_[size_t(cut.y + row) * size_t(width_) + size_t(cut.x)], from,
                  size_t(cut.width) * 4);
    }
  }
}

void SoftwareTarget::blendInto(const PixelFrame& frame, const PixelRect& place) {
  pixman_image_t* window =
      pixman_image_create_bits(PIXMAN_x8r8g8b8, frame.width, frame.height,
                               reinterpret_cast<uint32_t*>(frame.pixels), frame.stride);
  if (!window)
    return;
  for (int row = 0; row < place.height; ++row) {
    std::memcpy(frame.pixels + size_t(originY_ + place.y + row) * size_t(frame.stride) +
                    size_t(originX_ + place.x) * 4,
                &backdrop_[size_t(place.y + row) * size_t(width_) + size_t(place.x)],
                size_t(place.width) * 4);
  }
  pixman_image_composite32(PIXMAN_OP_OVER, layerImage_, nullptr, window, place.x, place.y, 0, 0,
                           originX_ + place.x, originY_ + place.y, place.width, place.height);
  pixman_image_unref(window);
}

void SoftwareTarget::show(const std::vector<VideoQuad>& videos) {
  BASE_DCHECK_MAIN_THREAD();
  const std::optional<PixelFrame> frame = frameSource_ ? frameSource_() : std::nullopt;
  if (!frame || !frame->pixels || !layerImage_ || frame->stride % 4 != 0)
    return;
  const PixelRect layerBounds{0, 0, width_, height_};
  // Places of the layer that fall inside the window.
  const PixelRect inWindow =
      intersection(layerBounds, {-originX_, -originY_, frame->width, frame->height});

  std::vector<PixelRect> videoPlaces;
  for (const auto& q : videos) {
    if (q.slot >= pictures_.size())
      continue;
    Picture& p = pictures_[q.slot];
    const bool fresh = p.fresh;
    const PixelRect at = landing(q);
    scalePicture(p, at.width, at.height);
    if (fresh)
      videoPlaces.push_back(outward(q.clip));
  }
  if (videos != shown_) {
    for (const auto& q : shown_)
      videoPlaces.push_back(outward(q.clip));
    for (const auto& q : videos)
      videoPlaces.push_back(outward(q.clip));
  }
  for (const auto& place : tidy(videoPlaces, layerBounds))
    paintBackdrop(place, videos);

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
    places = tidy(places, inWindow);
  }
  for (const auto& place : places) {
    if (isEmpty(place))
      continue;
    blendInto(*frame, place);
    if (!everything)
      flushed.push_back({originX_ + place.x, originY_ + place.y, place.width, place.height});
  }
  pending_.clear();
  shown_ = videos;
  lastFrame_ = frame;
  lastOriginX_ = originX_;
  lastOriginY_ = originY_;
  if (flushed.empty())
    return;
  for (const auto& r : flushed)
    pixelsFlushed_ += uint64_t(r.width) * uint64_t(r.height);
  if (flush_)
    flush_(flushed);
}

}  // namespace host
