#include "platform/ui/VideoView.h"

#include <algorithm>

#include "platform/base/RunLoop.h"
#include "platform/base/SequenceChecker.h"
#include "platform/gfx/Canvas.h"
#include "platform/ui/FrameSource.h"
#include "platform/ui/Window.h"

namespace ui {

VideoView::Placement VideoView::place(gfx::Size size, const gfx::Rect& b, bool fill) {
  if (size.isEmpty() || b.isEmpty())
    return {};
  const double sx = b.width() / size.width, sy = b.height() / size.height;
  const double s = fill ? std::max(sx, sy) : std::min(sx, sy);
  const double dw = size.width * s, dh = size.height * s;
  const gfx::Rect whole(b.x() + (b.width() - dw) / 2, b.y() + (b.height() - dh) / 2, dw, dh);
  const gfx::Rect seen = whole.intersection(b);
  // The part seen, back in the picture's pixels.
  const gfx::Rect source((seen.x() - whole.x()) / s, (seen.y() - whole.y()) / s, seen.width() / s,
                         seen.height() / s);
  return {source, seen, whole};
}

void VideoView::draw(gfx::Canvas& canvas) {
  BASE_DCHECK_MAIN_THREAD();
  drawPicture(canvas);
}

void VideoView::drawComposed(gfx::Canvas& canvas) {
  BASE_DCHECK_MAIN_THREAD();
  // The picture is shown under the window's drawing: leave a hole for it.
  leftHole_ = pictureSerial() > 0;
  if (leftHole_)
    canvas.clearRect(bounds());
}

void VideoView::didMoveToWindow() {
  BASE_DCHECK_MAIN_THREAD();
  View::didMoveToWindow();
  Window* w = window();
  setShown(w != nullptr);
  if (w)
    w->videoViewArrived(std::static_pointer_cast<VideoView>(shared_from_this()));
}

void VideoView::pictureArrived() {
  serial_.fetch_add(1, std::memory_order_acq_rel);
  // Where nothing presents frames (a headless run) a picture taken draws the newest anyway, and
  // a view that cannot be seen has nothing to show: neither wakes the main thread.
  if (!FrameSource::isInstalled() || !isShown())
    return;
  if (queued_->exchange(true))
    return;
  std::weak_ptr<View> weak = weak_from_this();
  auto queued = queued_;
  base::RunLoop::main().post([weak, queued] {
    queued->store(false);
    auto self = weak.lock();
    if (!self)
      return;
    if (Window* w = self->window())
      w->pictureArrived();
  });
}

}  // namespace ui
