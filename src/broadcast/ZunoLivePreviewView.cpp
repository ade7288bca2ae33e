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
  std::unique_ptr<Kept> kept = kept_.take([&](const Kept& k) {
    return k.frame.width() == frame.width() && k.frame.height() == frame.height();
  });
  if (kept) {
    std::swap(kept->frame, frame);
  } else {
    // No picture of this size is free: the one shown stays as it is for whoever holds it.
    kept = std::make_unique<Kept>();
    if (copy)
      kept->frame = frame;
    else
      kept->frame = std::move(frame);
  }
  kept->planes = ZunoVideoFramePainter::planesOf(kept->frame);
  std::shared_ptr<const Kept> newest = kept_.lease(std::move(kept));
  {
    std::lock_guard lock(mutex_);
    std::swap(latest_, newest);
  }
  // `newest` now holds the picture before, let go of outside the lock.
  newest.reset();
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
