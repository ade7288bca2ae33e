/*
 * Links a preview to a capture session. setSession() registers the layer as one of the session's
 * preview targets, and the session then calls displayFrame() on its capture thread, which only
 * fires the frame callback. Readers pull the newest frame from the session itself, and the mutex
 * guards the bounds size and the callback, which both threads touch.
 */
#include "platform/media/CaptureVideoPreviewLayer.h"

namespace media {

CaptureVideoPreviewLayer::CaptureVideoPreviewLayer()
    : connection_(std::make_shared<CaptureConnection>()) {
  connection_->inputPortMediaTypes = {kCaptureMediaTypeVideo};
}

std::shared_ptr<CaptureVideoPreviewLayer> CaptureVideoPreviewLayer::make() {
  // The constructor is private, so make_shared cannot reach it. Being owned by a shared_ptr from
  // the start is also what lets weak_from_this() in setSession() yield a live pointer.
  return std::shared_ptr<CaptureVideoPreviewLayer>(new CaptureVideoPreviewLayer());
}

CaptureVideoPreviewLayer::~CaptureVideoPreviewLayer() {
  if (session_)
    session_->removePreviewTarget(this);
}

void CaptureVideoPreviewLayer::setSession(std::shared_ptr<CaptureSession> session) {
  // Setting the same session again returns early instead of removing and re-adding the target.
  if (session == session_)
    return;
  if (session_)
    session_->removePreviewTarget(this);
  session_ = std::move(session);
  if (session_)
    session_->addPreviewTarget(weak_from_this(), connection_);
}

void CaptureVideoPreviewLayer::setFrameCallback(std::function<void()> callback) {
  std::lock_guard lock(mutex_);
  callback_ = std::move(callback);
}

VideoFrame CaptureVideoPreviewLayer::latestFrame() const {
  return session_ ? session_->latestFrame() : VideoFrame();
}

std::shared_ptr<const VideoFrame> CaptureVideoPreviewLayer::latestPicture() const {
  return session_ ? session_->latestPicture() : nullptr;
}

void CaptureVideoPreviewLayer::setBoundsSize(gfx::Size size) {
  std::lock_guard lock(mutex_);
  size_ = size;
}

gfx::Size CaptureVideoPreviewLayer::previewSize() const {
  std::lock_guard lock(mutex_);
  return size_;
}

void CaptureVideoPreviewLayer::displayFrame(const VideoFrame& /*frame*/) {
  // The session keeps the picture it delivers: a copy here would cost a whole picture a
  // frame on the capture thread, shown or not.
  std::function<void()> callback;
  {
    std::lock_guard lock(mutex_);
    // The callback is copied under the lock and called after the lock is released, so a callback
    // that itself calls setFrameCallback() does not block on the mutex.
    callback = callback_;
  }
  if (callback)
    callback();
}

}  // namespace media
