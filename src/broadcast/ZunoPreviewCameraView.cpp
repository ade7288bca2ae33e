#include "broadcast/ZunoPreviewCameraView.h"

#include "platform/base/RunLoop.h"

std::shared_ptr<ZunoPreviewCameraView> ZunoPreviewCameraView::make(const gfx::Rect& frame) {
  auto view = std::make_shared<ZunoPreviewCameraView>(frame);
  view->setUp();
  return view;
}

ZunoPreviewCameraView::ZunoPreviewCameraView(const gfx::Rect& frame)
    : ui::View(frame), layer_(media::CaptureVideoPreviewLayer::make()) {
  layer_->setVideoGravity(media::kLayerVideoGravityResizeAspectFill);
  layer_->connection()->setVideoOrientation(media::CaptureVideoOrientation::Portrait);
  layer_->setBoundsSize(frame.size);
}

void ZunoPreviewCameraView::setUp() {
  // Each new picture asks for a redraw on the main queue, one request at a time.
  std::weak_ptr<ui::View> weak = weak_from_this();
  auto queued = redrawQueued_;
  layer_->setFrameCallback([weak, queued] {
    if (queued->exchange(true))
      return;
    base::RunLoop::main().post([weak, queued] {
      queued->store(false);
      if (auto self = weak.lock())
        self->setNeedsDisplay();
    });
  });
}

void ZunoPreviewCameraView::setFrame(const gfx::Rect& frame) {
  ui::View::setFrame(frame);
  layer_->setBoundsSize(frame.size);
}

void ZunoPreviewCameraView::setSession(std::shared_ptr<media::CaptureSession> session) {
  layer_->setSession(std::move(session));
}

void ZunoPreviewCameraView::setCameraOrientation(media::CaptureVideoOrientation orientation) {
  layer_->connection()->setVideoOrientation(orientation);
}

void ZunoPreviewCameraView::draw(gfx::Canvas& canvas) {
  painter_.paint(canvas, layer_->latestFrame(), bounds(),
                 layer_->videoGravity() == media::kLayerVideoGravityResizeAspectFill);
}
