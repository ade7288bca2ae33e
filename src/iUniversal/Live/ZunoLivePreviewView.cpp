/*
 * Shows camera frames in a view. displayFrame guards the newest frame with the mutex and asks the
 * main run loop for a redraw; draw converts that frame to RGBA and paints it aspect-filled into
 * the bounds.
 */
#include "iUniversal/Live/ZunoLivePreviewView.h"

#include <algorithm>

#include "platform/base/RunLoop.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Image.h"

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
  // Only the first frame since the last redraw posts a request. Later frames just replace latest_,
  // so frames in between are counted but never drawn.
  if (redrawQueued_.exchange(true))
    return;  // one redraw request at a time
  std::weak_ptr<ui::View> weak = weak_from_this();
  base::RunLoop::main().post([weak] {
    auto self = std::static_pointer_cast<ZunoLivePreviewView>(weak.lock());
    if (!self)
      return;
    self->redrawQueued_ = false;
    self->setNeedsDisplay();
  });
}

void ZunoLivePreviewView::draw(gfx::Canvas& canvas) {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  {
    std::lock_guard lock(mutex_);
    if (latest_.empty())
      return;
    rgba = converter_.toRGBA(latest_);
    w = latest_.width();
    h = latest_.height();
  }
  auto image = gfx::Image::fromRGBA(w, h, rgba);
  if (!image)
    return;
  // Aspect fill: scale to cover the bounds, centred, clipped by the bounds.
  const gfx::Rect b = bounds();
  // For 400x300 bounds and a 200x100 frame, s = max(2, 3) = 3. The image is then 600x300 at x
  // offset -100, clipped on both sides.
  const double s = std::max(b.width() / w, b.height() / h);
  const double dw = w * s, dh = h * s;
  canvas.save();
  canvas.clipToRect(b);
  canvas.drawImage(*image,
                   gfx::Rect(b.x() + (b.width() - dw) / 2, b.y() + (b.height() - dh) / 2, dw, dh));
  canvas.restore();
}
