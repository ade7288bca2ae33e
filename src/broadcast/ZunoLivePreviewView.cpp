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
  {
    std::lock_guard lock(mutex_);
    latest_ = frame;
  }
  ++framesShown_;
  pictureArrived();
}

void ZunoLivePreviewView::keepFrame(media::VideoFrame& frame) {
  {
    std::lock_guard lock(mutex_);
    if (latest_.width() == frame.width() && latest_.height() == frame.height())
      std::swap(latest_, frame);
    else
      latest_ = frame;
  }
  ++framesShown_;
  pictureArrived();
}

bool ZunoLivePreviewView::withPicture(
    const std::function<void(const ui::VideoPlanes&)>& use) const {
  std::lock_guard lock(mutex_);
  if (latest_.empty())
    return false;
  use(ZunoVideoFramePainter::planesOf(latest_));
  return true;
}

void ZunoLivePreviewView::drawPicture(gfx::Canvas& canvas) {
  media::VideoFrame frame;
  {
    std::lock_guard lock(mutex_);
    frame = latest_;
  }
  painter_.paint(canvas, frame, bounds(), true);
}
