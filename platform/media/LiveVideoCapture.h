#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/CheckedMutex.h"
#include "platform/gfx/Geometry.h"
#include "platform/media/CaptureDevice.h"
#include "platform/media/LiveVideoConfiguration.h"
#include "platform/media/VideoFrame.h"

namespace media {

// The kit's camera source: runs the camera (or a synthetic one) on its own thread at the
// configured frame rate and hands out frames of the capture preset's size (the next smaller
// preset when the camera cannot deliver it). Holds the camera position and the torch, and
// focuses and exposes at a point of interest.
class LiveVideoCapture {
 public:
  // Called on the capture thread for every frame. The handler may take the frame's pixels by
  // swapping in a frame of its own (or an empty one): the next frame is drawn whole into what it
  // leaves, resized when its size differs.
  using FrameHandler = std::function<void(VideoFrame& frame)>;

  LiveVideoCapture(const LiveVideoConfiguration& config, bool allowHardware);
  // For tests: given cameras.
  LiveVideoCapture(const LiveVideoConfiguration& config,
                   std::vector<std::shared_ptr<CaptureDevice>> devices);
  ~LiveVideoCapture();
  LiveVideoCapture(const LiveVideoCapture&) = delete;
  LiveVideoCapture& operator=(const LiveVideoCapture&) = delete;

  void setFrameHandler(FrameHandler handler);
  void setRunning(bool running);
  bool running() const { return running_.load(); }

  CaptureDevicePosition captureDevicePosition() const { return position_.load(); }
  // Switches to the camera at `position` when there is one.
  void setCaptureDevicePosition(CaptureDevicePosition position);
  // The camera now in use.
  std::shared_ptr<CaptureDevice> device() const;

  bool torch() const;
  void setTorch(bool on);

  // Focus once (single scan) at a point in unit coordinates, when the camera supports a focus
  // point and single-scan focus. A configuration lock that fails changes nothing.
  void focusAtPoint(gfx::Point point);
  // Continuous exposure at the point; when the camera can lock its exposure, watches it settle
  // and then locks it (on the main queue).
  void exposeAtPoint(gfx::Point point);

  // The size frames are captured at (after any fallback).
  int captureWidth() const { return captureWidth_.load(); }
  int captureHeight() const { return captureHeight_.load(); }

 private:
  void run();
  void observeAdjustingExposure(const std::shared_ptr<CaptureDevice>& device,
                                bool adjusting,
                                const void* context);

  LiveVideoConfiguration config_;
  std::vector<std::shared_ptr<CaptureDevice>> devices_;
  std::atomic<CaptureDevicePosition> position_{CaptureDevicePosition::Back};
  std::atomic<bool> running_{false};
  std::atomic<int> captureWidth_{0}, captureHeight_{0};
  mutable base::CheckedMutex mutex_;
  FrameHandler handler_ GUARDED_BY(mutex_);
  std::thread thread_;
  // The private token that marks our own exposure observations.
  static const char kExposureContext;
};

}  // namespace media
