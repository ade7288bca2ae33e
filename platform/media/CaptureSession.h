#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/CheckedMutex.h"
#include "platform/base/LeasePool.h"
#include "platform/media/CaptureDevice.h"
#include "platform/media/PreviewTarget.h"
#include "platform/media/VideoFrame.h"

namespace media {

class LiveVideoCapture;
class CaptureSession;

// Orientation of the picture a connection delivers.
enum class CaptureVideoOrientation : int {
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeRight = 3,
  LandscapeLeft = 4,
};

// The media type of video input ports.
inline constexpr const char* kCaptureMediaTypeVideo = "vide";

// A camera as a session input. Making one fails when the camera cannot be opened.
class CaptureDeviceInput {
 public:
  static std::shared_ptr<CaptureDeviceInput> make(std::shared_ptr<CaptureDevice> device,
                                                  std::string* error = nullptr);
  explicit CaptureDeviceInput(std::shared_ptr<CaptureDevice> device) : device_(std::move(device)) {}
  const std::shared_ptr<CaptureDevice>& device() const { return device_; }

 private:
  std::shared_ptr<CaptureDevice> device_;
};

// The link from a session's input to an output or a preview.
class CaptureConnection {
 public:
  std::vector<std::string> inputPortMediaTypes;
  CaptureVideoOrientation videoOrientation() const { return orientation_; }
  void setVideoOrientation(CaptureVideoOrientation o);
  double videoScaleAndCropFactor() const { return scaleAndCrop_; }
  void setVideoScaleAndCropFactor(double factor);

 private:
  friend class CaptureSession;
  CaptureVideoOrientation orientation_ = CaptureVideoOrientation::Portrait;
  double scaleAndCrop_ = 1.0;
  std::weak_ptr<CaptureSession> session_;
};

// Still pictures of a running session, as JPEG.
class CaptureStillImageOutput {
 public:
  // {"codec": "jpeg"} is the one format offered.
  void setOutputSettings(std::vector<std::pair<std::string, std::string>> settings) {
    settings_ = std::move(settings);
  }
  const std::vector<std::pair<std::string, std::string>>& outputSettings() const {
    return settings_;
  }
  const std::vector<std::shared_ptr<CaptureConnection>>& connections() const {
    return connections_;
  }
  // Takes the next picture through `connection` (cropped by its scale-and-crop factor) and
  // hands the JPEG bytes, or an error, to `done` on a background queue.
  void captureStillImageAsynchronously(
      std::shared_ptr<CaptureConnection> connection,
      std::function<void(std::vector<uint8_t> jpeg, std::string error)> done);

  // JPEG of a picture, cropped around its centre by `scaleAndCrop` (1 = whole picture).
  static std::vector<uint8_t> encodeJpeg(const VideoFrame& frame, double scaleAndCrop);

 private:
  friend class CaptureSession;
  std::vector<std::pair<std::string, std::string>> settings_;
  std::vector<std::shared_ptr<CaptureConnection>> connections_;
  std::weak_ptr<CaptureSession> session_;
};

// A camera capture session in the phone platform's model: one video input at a time, outputs,
// preview targets, a preset, configuration changes applied together. Running means frames flow
// on its own thread. Methods are called on the main thread (checked in debug builds), except
// isRunning(), latestFrame(), latestPicture() and nextFrame(), which any thread may call, and
// removePreviewTarget(), which a preview may also call from its own frame callback.
class CaptureSession : public std::enable_shared_from_this<CaptureSession> {
 public:
  static std::shared_ptr<CaptureSession> make();
  ~CaptureSession();

  // "iFrame960x540" (the default), "1280x720", "640x480" and the like: WxH in landscape.
  const std::string& sessionPreset() const;
  void setSessionPreset(const std::string& preset);

  bool canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const;
  void addInput(std::shared_ptr<CaptureDeviceInput> input);
  void removeInput(const std::shared_ptr<CaptureDeviceInput>& input);
  const std::vector<std::shared_ptr<CaptureDeviceInput>>& inputs() const;

  bool canAddOutput(const std::shared_ptr<CaptureStillImageOutput>& output) const;
  void addOutput(std::shared_ptr<CaptureStillImageOutput> output);

  void beginConfiguration();
  void commitConfiguration();

  void startRunning();
  void stopRunning();
  bool isRunning() const { return running_.load(); }

  // Preview layers: they get every frame (on the capture thread) in their connection's
  // orientation. Once removePreviewTarget() returns, the session is not calling the target and
  // never calls it again: a removal from another thread waits for a delivery to it under way.
  void addPreviewTarget(std::weak_ptr<PreviewTarget> target,
                        std::shared_ptr<CaptureConnection> connection);
  void removePreviewTarget(const PreviewTarget* target) EXCLUDES(mutex_);

  // The newest picture (empty before the first).
  VideoFrame latestFrame() const;
  // The newest picture as it is, not copied (null before the first). It stays as it is while
  // held: the capture draws only into memory that every holder has let go of.
  std::shared_ptr<const VideoFrame> latestPicture() const;
  // Waits up to `seconds` of real time for a picture newer than the call.
  VideoFrame nextFrame(double seconds) const;

 private:
  friend class CaptureConnection;
  CaptureSession() = default;
  void restartCapture();
  void onFrame(VideoFrame& frame);
  bool landscape() const;

  // Main-thread state (each method that touches it checks the thread).
  std::string preset_ = "iFrame960x540";
  std::vector<std::shared_ptr<CaptureDeviceInput>> inputs_;
  std::vector<std::shared_ptr<CaptureStillImageOutput>> outputs_;
  int configuring_ = 0;
  std::unique_ptr<LiveVideoCapture> capture_;

  std::atomic<bool> running_{false};
  struct Preview {
    std::weak_ptr<PreviewTarget> weak;
    PreviewTarget* target;  // valid while listed: a preview unlists itself before it goes
    std::shared_ptr<CaptureConnection> connection;
  };
  mutable base::CheckedMutex mutex_;
  std::vector<Preview> previews_ GUARDED_BY(mutex_);
  // The delivery under way: the thread that delivers, and the preview it is calling now (null
  // between calls). A preview that leaves is waited for only while another thread calls it.
  std::thread::id deliveringThread_ GUARDED_BY(mutex_);
  const PreviewTarget* calling_ GUARDED_BY(mutex_) = nullptr;
  std::condition_variable_any callDone_;              // waits on mutex_
  mutable std::condition_variable_any frameArrived_;  // waits on mutex_
  // The pictures handed out: each new one takes the memory of one that every holder has let
  // go of, and the capture draws its next picture into that one's old memory, so no picture is
  // copied or allocated a frame.
  base::LeasePool<VideoFrame> pictures_;
  std::shared_ptr<const VideoFrame> latest_ GUARDED_BY(mutex_);
  uint64_t frameCount_ GUARDED_BY(mutex_) = 0;
};

}  // namespace media
