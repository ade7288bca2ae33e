#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/CheckedMutex.h"
#include "platform/media/CaptureSession.h"
#include "platform/media/PreviewTarget.h"

namespace media {

// How a preview fits the picture into its bounds.
inline constexpr const char* kLayerVideoGravityResizeAspectFill =
    "AVLayerVideoGravityResizeAspectFill";
inline constexpr const char* kLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";

// Shows a capture session's picture: says when a new frame arrived, and hands out the newest
// frame the session keeps (none while no session is set). A view draws latestFrame() in its
// bounds by videoGravity(). latestFrame() and latestPicture() are main thread only, as
// setSession() is.
class CaptureVideoPreviewLayer : public PreviewTarget,
                                 public std::enable_shared_from_this<CaptureVideoPreviewLayer> {
 public:
  static std::shared_ptr<CaptureVideoPreviewLayer> make();
  ~CaptureVideoPreviewLayer() override;

  std::shared_ptr<CaptureSession> session() const { return session_; }
  void setSession(std::shared_ptr<CaptureSession> session);
  const std::shared_ptr<CaptureConnection>& connection() const { return connection_; }
  const std::string& videoGravity() const { return gravity_; }
  void setVideoGravity(std::string gravity) { gravity_ = std::move(gravity); }
  // Called on the capture thread after each new frame.
  void setFrameCallback(std::function<void()> callback);

  VideoFrame latestFrame() const;
  // The newest frame as the session keeps it, not copied (null before the first): it stays as
  // it is while held.
  std::shared_ptr<const VideoFrame> latestPicture() const;
  void setBoundsSize(gfx::Size size);

  // PreviewTarget
  gfx::Size previewSize() const override;
  void displayFrame(const VideoFrame& frame) override;

 private:
  CaptureVideoPreviewLayer();
  std::shared_ptr<CaptureSession> session_;
  std::shared_ptr<CaptureConnection> connection_;
  std::string gravity_ = kLayerVideoGravityResizeAspect;
  mutable base::CheckedMutex mutex_;
  gfx::Size size_ GUARDED_BY(mutex_);
  std::function<void()> callback_ GUARDED_BY(mutex_);
};

}  // namespace media
