#include "broadcast/ZunoLivePreviewView.h"

#include <utility>

std::shared_ptr<ZunoLivePreviewView> ZunoLivePreviewView::make(const gfx::Rect& frame) {
  return std::make_shared<ZunoLivePreviewView>(frame);
}

gfx::Size ZunoLivePreviewView::previewSize() const {
  // The preview view this one fills, when attached.
  if (auto parent = superview())
    return parent->bounds().size;
  return bounds().size;
}

void ZunoLivePreviewView::displayFrame(const media::VideoFrame& frame) {
  media::VideoFrame copy = frame;
  keep(copy, false);
}

void ZunoLivePreviewView::keepFrame(media::VideoFrame& frame) {
  keep(frame, true);
}

void ZunoLivePreviewView::keep(media::VideoFrame& frame, bool copy) {
  const auto free = [&](const std::shared_ptr<Kept>& kept) {
    return kept && kept.use_count() == 1 && kept->frame.width() == frame.width() &&
           kept->frame.height() == frame.height();
  };
  std::shared_ptr<Kept> kept;
  {
    std::lock_guard lock(mutex_);
    if (free(latest_)) {
      // Nobody shows it now: it takes the new picture in place, and its memory goes back.
      std::swap(latest_->frame, frame);
      latest_->planes = ZunoVideoFramePainter::planesOf(latest_->frame);
    } else {
      kept = free(spare_) ? std::move(spare_) : std::make_shared<Kept>();
    }
  }
  if (kept) {
    // Shown or about to be: the new picture goes into memory nobody holds, the one before it
    // stays as it is for whoever holds it.
    if (!kept->frame.empty())
      std::swap(kept->frame, frame);
    else if (copy)
      kept->frame = frame;  // no picture of this size is free
    else
      kept->frame = std::move(frame);
    kept->planes = ZunoVideoFramePainter::planesOf(kept->frame);
    std::lock_guard lock(mutex_);
    spare_ = std::move(latest_);
    latest_ = std::move(kept);
  }
  ++framesShown_;
  pictureArrived();
}

std::shared_ptr<const ui::VideoPlanes> ZunoLivePreviewView::picture() const {
  std::lock_guard lock(mutex_);
  if (!latest_)
    return nullptr;
  return {latest_, &latest_->planes};
}

void ZunoLivePreviewView::drawPicture(gfx::Canvas& canvas) {
  std::shared_ptr<const Kept> kept;
  {
    std::lock_guard lock(mutex_);
    kept = latest_;
  }
  static const media::VideoFrame kNone;
  painter_.paint(canvas, kept ? kept->frame : kNone, bounds(), true);
}
