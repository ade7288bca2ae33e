#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/CaptureSession.h"

// Posted by the live room when it switches camera, so that the preview behind it follows. The
// posted name keeps its spelling, which observers know; only the C++ name is mended.
inline constexpr const char* ZunoLivePreviewCameraFlipNotification =
    "ZunoLivePreviewCameraFilpNotification";

// The prepare screen's own camera picture before a broadcast: a capture session on the chosen
// camera (front when the stored option tags hold the front-camera tag) with a still-picture
// output, and switching between the cameras. Called on the main thread.
class ZunoPreviewCamera {
 public:
  // The video cameras the preview chooses from (the machine's, or given by tests).
  static void setDeviceProvider(
      std::function<std::vector<std::shared_ptr<media::CaptureDevice>>()> p);

  // Null when there are fewer than two cameras or the chosen one cannot be added. The session
  // is not started.
  static std::shared_ptr<ZunoPreviewCamera> initCamera();

  const std::shared_ptr<media::CaptureSession>& captureSession() const { return captureSession_; }
  const std::shared_ptr<media::CaptureDevice>& videoDevice() const { return videoDevice_; }
  std::shared_ptr<media::CaptureDeviceInput> activeVideoInput() const {
    return activeVideoInput_.lock();
  }
  const std::string& defaultFormat() const { return defaultFormat_; }
  const std::shared_ptr<media::CaptureStillImageOutput>& stillImageOutput() const {
    return stillImageOutput_;
  }

  void startSession();
  void stopSession();

  size_t cameraCount() const;
  bool canSwitchCameras() const;
  std::shared_ptr<media::CaptureDevice> cameraWithPosition(media::CaptureDevicePosition p) const;
  std::shared_ptr<media::CaptureDevice> activeCamera() const;
  std::shared_ptr<media::CaptureDevice> inactiveCamera() const;
  bool switchCameras();
  std::shared_ptr<media::CaptureConnection> findVideoConnection() const;
  // JPEG of the next picture, zoomed 2x, portrait; `done` runs on a background queue.
  void takeStaticPicture(std::function<void(std::vector<uint8_t> jpeg)> done);

  ZunoPreviewCamera() = default;

 private:
  std::vector<std::shared_ptr<media::CaptureDevice>> devices_;
  std::shared_ptr<media::CaptureSession> captureSession_;
  std::shared_ptr<media::CaptureDevice> videoDevice_;
  std::weak_ptr<media::CaptureDeviceInput> activeVideoInput_;
  std::string defaultFormat_;
  std::shared_ptr<media::CaptureStillImageOutput> stillImageOutput_;
};
