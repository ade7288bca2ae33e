#include "broadcast/ZunoLivePreviewView.h"

#include "platform/base/RunLoop.h"
#include "platform/ui/Screen.h"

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
  // Where nothing presents frames (a headless run) a picture taken draws the newest anyway;
  // asking the main thread for a redraw would only wake it 25 times a second.
  if (!ui::Screen::main().refreshes())
    return;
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
  media::VideoFrame frame;
  {
    std::lock_guard lock(mutex_);
    frame = latest_;
  }
  painter_.paint(canvas, frame, bounds(), true);
}
