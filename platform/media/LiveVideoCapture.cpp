/*
 * Runs a capture thread that, at the configured frame rate, either reads frames from the selected
 * device's camera or draws a synthetic picture, and hands each frame to the frame handler. The
 * device list is fixed at construction, and `position_` picks one of them through device().
 * setRunning() starts or joins the thread, and the destructor stops it before removing exposure
 * observers. exposeAtPoint() registers an observer that, once exposure stops adjusting, posts an
 * exposure lock to the main run loop.
 */
#include "platform/media/LiveVideoCapture.h"

#include <chrono>
#include <cmath>

#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/media/CameraReader.h"
#include "platform/media/SyntheticPicture.h"

namespace media {

// Only the address of this constant marks an observation as ours; its value is never read.
const char LiveVideoCapture::kExposureContext = 0;

LiveVideoCapture::LiveVideoCapture(const LiveVideoConfiguration& config, bool allowHardware)
    : LiveVideoCapture(config, CaptureDevice::videoDevices(allowHardware)) {}

LiveVideoCapture::LiveVideoCapture(const LiveVideoConfiguration& config,
                                   std::vector<std::shared_ptr<CaptureDevice>> devices)
    : config_(config), devices_(std::move(devices)) {
  // Starting capture size from the preset, for example Preset720x1280 in landscape gives 1280x720;
  // run() replaces it with the real camera frame size once frames arrive.
  int w, h;
  LiveVideoConfiguration::presetSize(config_.sessionPreset, config_.landscape, w, h);
  captureWidth_ = w;
  captureHeight_ = h;
}

LiveVideoCapture::~LiveVideoCapture() {
  // Joining the thread first means run() no longer touches members; removing observers afterwards
  // stops callbacks that capture `this`.
  setRunning(false);
  for (auto& d : devices_)
    d->removeExposureObserver(&kExposureContext);
}

void LiveVideoCapture::setFrameHandler(FrameHandler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void LiveVideoCapture::setRunning(bool running) {
  // An unchanged state is a no-op, so a second start never assigns over a thread that is still
  // joinable.
  if (running == running_.load())
    return;
  running_ = running;
  if (running) {
    thread_ = std::thread([this] { run(); });
  } else if (thread_.joinable()) {
    thread_.join();
  }
}

std::shared_ptr<CaptureDevice> LiveVideoCapture::device() const {
  const auto pos = position_.load();
  for (const auto& d : devices_)
    if (d->position() == pos)
      return d;
  // When no device matches the stored position this falls back to the first one; it returns null
  // only when the list is empty.
  return devices_.empty() ? nullptr : devices_.front();
}

// A position with no matching device leaves `position_` unchanged.
void LiveVideoCapture::setCaptureDevicePosition(CaptureDevicePosition position) {
  for (const auto& d : devices_)
    if (d->position() == position) {
      position_ = position;
      return;
    }
}

bool LiveVideoCapture::torch() const {
  auto d = device();
  return d && d->torchMode() == TorchMode::On;
}

void LiveVideoCapture::setTorch(bool on) {
  auto d = device();
  // A device without a torch, or a configuration lock that fails, leaves the torch as it was.
  if (!d || !d->hasTorch() || !d->lockForConfiguration())
    return;
  d->setTorchMode(on ? TorchMode::On : TorchMode::Off);
  d->unlockForConfiguration();
}

void LiveVideoCapture::focusAtPoint(gfx::Point point) {
  auto d = device();
  if (!d || !d->isFocusPointOfInterestSupported() || !d->isFocusModeSupported(FocusMode::AutoFocus))
    return;
  if (!d->lockForConfiguration())
    return;
  d->setFocusPointOfInterest(point);
  d->setFocusMode(FocusMode::AutoFocus);
  d->unlockForConfiguration();
}

void LiveVideoCapture::exposeAtPoint(gfx::Point point) {
  auto d = device();
  if (!d || !d->isExposurePointOfInterestSupported() ||
      !d->isExposureModeSupported(ExposureMode::ContinuousAutoExposure))
    return;
  if (!d->lockForConfiguration())
    return;
  d->setExposurePointOfInterest(point);
  d->setExposureMode(ExposureMode::ContinuousAutoExposure);
  // The observer is registered only when the exposure can later be locked; it holds the device
  // weakly, so the callback skips a device that is already gone.
  if (d->isExposureModeSupported(ExposureMode::Locked)) {
    std::weak_ptr<CaptureDevice> weak = d;
    d->addExposureObserver(&kExposureContext, [this, weak](bool adjusting, const void* context) {
      if (auto dev = weak.lock())
        observeAdjustingExposure(dev, adjusting, context);
    });
  }
  d->unlockForConfiguration();
}

void LiveVideoCapture::observeAdjustingExposure(const std::shared_ptr<CaptureDevice>& d,
                                                bool adjusting,
                                                const void* context) {
  // Observations carrying any other context are ignored.
  if (context != &kExposureContext)
    return;  // not one of ours
  if (adjusting || !d->isExposureModeSupported(ExposureMode::Locked))
    return;
  // The observer is removed before the lock is posted, so each exposeAtPoint() ends in at most one
  // lock.
  d->removeExposureObserver(&kExposureContext);
  // The device outlives this capture if need be: the block holds it.
  base::RunLoop::main().post([d] {
    if (!d->lockForConfiguration())
      return;
    d->setExposureMode(ExposureMode::Locked);
    d->unlockForConfiguration();
  });
}

void LiveVideoCapture::run() {
  using Clock = std::chrono::steady_clock;
  // At 25 fps the period is 1000000 / 25 = 40000 µs; std::max keeps a zero or negative rate at 1
  // fps rather than dividing by zero.
  const auto period = std::chrono::microseconds(1000000 / std::max(1, config_.videoFrameRate));
  SyntheticPicture picture;
  CameraReader camera;
  std::string openPath;
  bool graph = false;
  VideoFrame frame;
  auto next = Clock::now();
  while (running_.load()) {
    auto d = device();
    bool haveFrame = false;
    if (d && !d->isSynthetic()) {
      // The camera is reopened only when the device's path differs from the last one tried, so
      // switching position switches cameras.
      if (openPath != d->path()) {
        camera.close();
        openPath = d->path();
        // Presets largest first, then the smaller ones (capture sizes are landscape on a
        // webcam; the scaler crops to the pushed orientation).
        std::vector<std::string> sizes = {"1280x720", "960x540", "640x360"};
        std::string error;
        // "lavfi:<graph>" is a filter graph standing in for a camera (tools and tests).
        graph = openPath.rfind("lavfi:", 0) == 0;
        // A failed open is logged once per path: `openPath` is already updated, so later
        // iterations go straight to the synthetic picture until the path changes.
        if (!camera.open(graph ? openPath.substr(6) : openPath, sizes, config_.videoFrameRate,
                         &error, graph ? "lavfi" : "video4linux2"))
          base::Log::write("media: camera " + openPath + " unusable (" + error +
                           "); using a synthetic picture");
      }
      // A filter graph has no clock of its own and would hand out frames as fast as it can
      // draw them: it is paced to the frame rate as a camera paces itself.
      if (graph && camera.isOpen())
        std::this_thread::sleep_until(next);
      // A real frame's size becomes the reported capture size.
      if (camera.isOpen() && camera.read(frame)) {
        captureWidth_ = frame.width();
        captureHeight_ = frame.height();
        haveFrame = true;
      }
    }
    // Without a camera frame, the loop sleeps to keep the pace and reallocates only when the size
    // differs, so a frame of the right size left behind by the handler is reused.
    if (!haveFrame) {
      std::this_thread::sleep_until(next);
      const int w = captureWidth_.load(), h = captureHeight_.load();
      if (frame.width() != w || frame.height() != h)
        frame = VideoFrame(w, h);
      const double wall =
          std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
              .count();
      // The wall time is wrapped to under 86400 seconds; the picture is also told whether the
      // device is front-facing and whether its torch is on.
      picture.render(frame, std::fmod(wall, 86400.0),
                     d && d->position() == CaptureDevicePosition::Front,
                     d && d->torchMode() == TorchMode::On);
    }
    // When `next` is less than five periods behind, the next sleep returns at once and the loop
    // catches up. Further behind than that (more than 200 ms at 25 fps), the schedule restarts
    // from now.
    next += period;
    const auto now = Clock::now();
    if (now - next > 5 * period)
      next = now;  // fell far behind: do not try to catch up
    // The timestamp comes from the steady clock, so it never jumps with wall-clock changes.
    frame.timeMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    if (d)
      d->frameCaptured();
    // The handler is copied under the lock and called outside it, so setFrameHandler() never waits
    // on a running handler.
    FrameHandler handler;
    {
      std::lock_guard lock(mutex_);
      handler = handler_;
    }
    if (handler)
      handler(frame);
  }
}

}  // namespace media
