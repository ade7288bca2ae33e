#include "platform/ui/ImageView.h"

#include <algorithm>
#include <cmath>

#include "platform/base/SequenceChecker.h"
#include "platform/base/Timer.h"
#include "platform/gfx/Canvas.h"

namespace ui {

ImageView::ImageView(gfx::ImagePtr image) : image_(std::move(image)) {
  if (image_)
    setBounds({0, 0, image_->size().width, image_->size().height});
  setUserInteractionEnabled(false);
}

ImageView::ImageView(const gfx::Rect& frame) : View(frame) {
  setUserInteractionEnabled(false);
}

ImageView::~ImageView() {
  if (timer_)
    timer_->invalidate();
}

namespace {

// Screen-sized backgrounds are worth decoding again when their screen comes back; a cell's icon
// is cheaper kept than decoded each time its cell returns.
constexpr int64_t kLetGoPixels = 256 * 256;

// A picture is kept sampled for its place up to 1 MiB: an icon, an avatar, a badge; a large
// one is drawn as it comes, so that no screen-sized copy stays beside its image.
constexpr int64_t kResampledPixels = 256 * 1024;

uint64_t resampledMade = 0;

bool samePlace(const gfx::Rect& a, const gfx::Rect& b) {
  // Device pixels: far below what sampling positions resolve.
  constexpr double kEpsilon = 1e-6;
  return std::abs(a.x() - b.x()) < kEpsilon && std::abs(a.y() - b.y()) < kEpsilon &&
         std::abs(a.width() - b.width()) < kEpsilon && std::abs(a.height() - b.height()) < kEpsilon;
}

}  // namespace

gfx::ImagePtr ImageView::image() const {
  BASE_DCHECK_MAIN_THREAD();
  if (image_ || !letGo_)
    return image_;
  // Asked for while let go (a picture of a view out of a window): shared with whoever holds it
  // meanwhile, and not kept.
  return gfx::Image::named(letGo_->name, letGo_->scale);
}

void ImageView::setImage(gfx::ImagePtr image) {
  BASE_DCHECK_MAIN_THREAD();
  const bool wasLetGo = letGo_.has_value();
  letGo_.reset();
  if (image == image_ && !wasLetGo)
    return;
  image_ = std::move(image);
  resampled_.reset();
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

void ImageView::setHighlightedImage(gfx::ImagePtr image) {
  BASE_DCHECK_MAIN_THREAD();
  highlightedImage_ = std::move(image);
  resampled_.reset();
  setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted) {
  BASE_DCHECK_MAIN_THREAD();
  highlighted_ = highlighted;
  resampled_.reset();
  setNeedsDisplay();
}

void ImageView::setAnimationImages(std::vector<gfx::ImagePtr> images) {
  BASE_DCHECK_MAIN_THREAD();
  animationImages_ = std::move(images);
  resampled_.reset();
  if (animationImages_.empty())
    stopAnimating();
}

void ImageView::startAnimating() {
  BASE_DCHECK_MAIN_THREAD();
  if (animationImages_.empty() || timer_)
    return;
  const double perFrame = animationDuration_ > 0
                              ? animationDuration_ / static_cast<double>(animationImages_.size())
                              : 1.0 / 30.0;
  frame_ = 0;
  runs_ = 0;
  std::weak_ptr<View> weak = weak_from_this();
  timer_ = base::Timer::scheduled(
      perFrame, true,
      [weak](base::Timer& timer) {
        auto self = std::static_pointer_cast<ImageView>(weak.lock());
        if (!self) {
          timer.invalidate();
          return;
        }
        if (self->animationImages_.empty()) {
          self->stopAnimating();
          return;
        }
        self->frame_ = (self->frame_ + 1) % self->animationImages_.size();
        if (self->frame_ == 0 && self->repeatCount_ > 0 && ++self->runs_ >= self->repeatCount_) {
          self->stopAnimating();
          return;
        }
        self->resampled_.reset();
        self->setNeedsDisplay();
      },
      base::RunLoopMode::Common);
  resampled_.reset();
  setNeedsDisplay();
}

void ImageView::stopAnimating() {
  BASE_DCHECK_MAIN_THREAD();
  if (timer_)
    timer_->invalidate();
  timer_.reset();
  resampled_.reset();
  setNeedsDisplay();
}

gfx::ImagePtr ImageView::displayedImage() const {
  BASE_DCHECK_MAIN_THREAD();
  if (timer_ && !animationImages_.empty())
    return animationImages_[frame_ % animationImages_.size()];
  if (highlighted_ && highlightedImage_)
    return highlightedImage_;
  return image();
}

gfx::Size ImageView::intrinsicContentSize() const {
  BASE_DCHECK_MAIN_THREAD();
  if (letGo_)
    return letGo_->size;
  if (!image_)
    return {-1, -1};
  return image_->size();
}

gfx::Size ImageView::sizeThatFits(gfx::Size) const {
  BASE_DCHECK_MAIN_THREAD();
  if (letGo_)
    return letGo_->size;
  return image_ ? image_->size() : bounds().size;
}

void ImageView::didMoveToWindow() {
  BASE_DCHECK_MAIN_THREAD();
  if (window()) {
    if (letGo_) {
      image_ = gfx::Image::named(letGo_->name, letGo_->scale);
      const gfx::Size size = letGo_->size;
      letGo_.reset();
      if (!image_ || image_->size() != size)
        invalidateIntrinsicContentSize();
    }
    return;
  }
  stopAnimating();
  resampled_.reset();
  if (image_ && !image_->namedAs().empty() &&
      int64_t(image_->pixelWidth()) * image_->pixelHeight() >= kLetGoPixels) {
    letGo_ = LetGo{image_->namedAs(), image_->namedScale(), image_->size()};
    image_.reset();
  }
}

gfx::Rect ImageView::rectForContentMode(ContentMode mode, gfx::Size size, const gfx::Rect& b) {
  BASE_DCHECK_MAIN_THREAD();
  if (size.width <= 0 || size.height <= 0)
    return b;
  const double sx = b.width() / size.width, sy = b.height() / size.height;
  switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
      return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
      const double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
      const double w = size.width * s, h = size.height * s;
      return {b.midX() - w / 2, b.midY() - h / 2, w, h};
    }
    default:
      break;
  }
  double x = b.midX() - size.width / 2, y = b.midY() - size.height / 2;
  switch (mode) {
    case ContentMode::Top:
    case ContentMode::TopLeft:
    case ContentMode::TopRight:
      y = b.minY();
      break;
    case ContentMode::Bottom:
    case ContentMode::BottomLeft:
    case ContentMode::BottomRight:
      y = b.maxY() - size.height;
      break;
    default:
      break;
  }
  switch (mode) {
    case ContentMode::Left:
    case ContentMode::TopLeft:
    case ContentMode::BottomLeft:
      x = b.minX();
      break;
    case ContentMode::Right:
    case ContentMode::TopRight:
    case ContentMode::BottomRight:
      x = b.maxX() - size.width;
      break;
    default:
      break;
  }
  return {x, y, size.width, size.height};
}

void ImageView::draw(gfx::Canvas& canvas) {
  BASE_DCHECK_MAIN_THREAD();
  auto image = displayedImage();
  if (!image)
    return;
  const gfx::Rect rect = rectForContentMode(contentMode(), image->size(), bounds());
  if (!drawResampled(canvas, image, rect))
    image->drawInRect(canvas, rect);
}

bool ImageView::drawResampled(gfx::Canvas& canvas,
                              const gfx::ImagePtr& image,
                              const gfx::Rect& rect) {
  // A nine-slice picture stretches in parts; a blend mode other than the normal one would
  // change pixels under the clear edge of the copy.
  if (image->isResizable() || canvas.blendMode() != gfx::BlendMode::Normal)
    return false;
  // Under a turn the picture is sampled along other lines.
  const auto place = canvas.pixelRect(rect);
  if (!place)
    return false;
  // A shrink only: an image on its own pixels is copied as it is drawn, and an enlarged copy
  // would take more memory than its image.
  const double pw = image->pixelWidth(), ph = image->pixelHeight();
  if (place->width() > pw || place->height() > ph ||
      (place->width() == pw && place->height() == ph))
    return false;
  constexpr double kFar = 1 << 30;
  const double x = std::floor(place->x()), y = std::floor(place->y());
  if (!(std::abs(x) < kFar && std::abs(y) < kFar))
    return false;
  const gfx::Rect within{place->x() - x, place->y() - y, place->width(), place->height()};
  if (std::ceil(within.maxX()) * std::ceil(within.maxY()) > double(kResampledPixels))
    return false;
  if (!resampled_ || resampled_->source.lock() != image || !samePlace(resampled_->place, within)) {
    resampled_ = Resampled{image, within, nullptr};
    return false;
  }
  if (!resampled_->picture) {
    resampled_->picture = image->resampled(within, kResampledPixels);
    if (!resampled_->picture)
      return false;
    ++resampledMade;
  }
  canvas.drawImagePixels(*resampled_->picture, static_cast<int>(x), static_cast<int>(y));
  return true;
}

uint64_t ImageView::resampledPicturesMade() {
  BASE_DCHECK_MAIN_THREAD();
  return resampledMade;
}

}  // namespace ui
