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
  // A copy of the session's, taken under its lock and converted after it is let go; into the
  // memory of the one before once nobody holds that any more.
  if (!copy_ || copy_.use_count() > 1)
    copy_ = std::make_shared<Copy>();
  if (!layer_->withLatestFrame([&](const media::VideoFrame& frame) { copy_->frame = frame; }))
    return nullptr;
  copy_->planes = ZunoVideoFramePainter::planesOf(copy_->frame);
  return {copy_, &copy_->planes};
}

void ZunoPreviewCameraView::drawPicture(gfx::Canvas& canvas) {
  painter_.paint(canvas, layer_->latestFrame(), bounds(), fillsBounds());
}
