#include "broadcast/ZunoPreviewCameraView.h"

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
  std::weak_ptr<ui::View> weak = weak_from_this();
  layer_->setFrameCallback([weak] {
    if (auto self = std::static_pointer_cast<ZunoPreviewCameraView>(weak.lock()))
      self->pictureArrived();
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
