#include "broadcast/ZunoPreviewCameraView.h"

#include <atomic>

#include "platform/base/RunLoop.h"

std::shared_ptr<ZunoPreviewCameraView> ZunoPreviewCameraView::make(const gfx::Rect& frame) {
  auto view = std::make_shared<ZunoPreviewCameraView>(frame);
  view->setUp();
  return view;
}

ZunoPreviewCameraView::ZunoPreviewCameraView(const gfx::Rect& frame)
    : ui::VideoView(frame), layer_(media::CaptureVideoPreviewLayer::make()) {
  layer_->setVideoGravity(media::kLayerVideoGravityResizeAspectFill);
  layer_->connection()->setVideoOrientation(media::CaptureVideoOrientation::Portrait);
  layer_->setBoundsSize(frame.size);
}

void ZunoPreviewCameraView::setUp() {
  // The capture thread never holds the view, not even for a moment: were the main thread to let
  // go of it meanwhile, the view would be destroyed on the capture thread (and with it its layer,
  // in the middle of the session's delivery to it). The weak reference goes to the main thread,
  // one at a time: a view still there then counts the new picture.
  std::weak_ptr<ui::View> weak = weak_from_this();
  auto posted = std::make_shared<std::atomic<bool>>(false);
  layer_->setFrameCallback([weak, posted] {
    if (posted->exchange(true))
      return;
    base::RunLoop::main().post([weak, posted] {
      posted->store(false);
      if (auto self = std::static_pointer_cast<ZunoPreviewCameraView>(weak.lock()))
        self->pictureArrived();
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

bool ZunoPreviewCameraView::fillsBounds() const {
  return layer_->videoGravity() == media::kLayerVideoGravityResizeAspectFill;
}

std::shared_ptr<const ui::VideoPlanes> ZunoPreviewCameraView::picture() const {
  // The session's own picture, held while it is converted: the capture meanwhile draws into
  // other memory, and nothing is copied.
  struct Held {
    std::shared_ptr<const media::VideoFrame> frame;
    ui::VideoPlanes planes;
  };
  auto frame = layer_->latestPicture();
  if (!frame || frame->empty())
    return nullptr;
  auto held = std::make_shared<Held>();
  held->planes = ZunoVideoFramePainter::planesOf(*frame);
  held->frame = std::move(frame);
  return {held, &held->planes};
}

void ZunoPreviewCameraView::drawPicture(gfx::Canvas& canvas) {
  static const media::VideoFrame kNone;
  const auto frame = layer_->latestPicture();
  painter_.paint(canvas, frame ? *frame : kNone, bounds(), fillsBounds());
}
