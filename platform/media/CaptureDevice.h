#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/CheckedMutex.h"
#include "platform/gfx/Geometry.h"
#include "platform/media/LiveTypes.h"

namespace media {

enum class FocusMode : int { Locked = 0, AutoFocus = 1, ContinuousAutoFocus = 2 };
enum class ExposureMode : int { Locked = 0, AutoExpose = 1, ContinuousAutoExposure = 2 };
enum class TorchMode : int { Off = 0, On = 1 };

// A camera: where it sits, what it can do, and its focus, exposure and torch settings. Settings
// change only between lockForConfiguration() and unlockForConfiguration(), as on the phone, so
// two owners cannot fight over one device. A V4L2 camera has no point of interest; the
// synthetic cameras support them and settle their exposure a few frames after a change.
class CaptureDevice {
 public:
  struct Capabilities {
    bool focusPointOfInterest = false;
    bool autoFocus = false;  // single scan
    bool continuousAutoFocus = false;
    bool exposurePointOfInterest = false;
    bool continuousAutoExposure = false;
    bool lockedExposure = false;
    bool torch = false;
  };
  // Called with the new value of `adjustingExposure` and the context token given when the
  // observation was added; may run on any thread.
  using ExposureObserver = std::function<void(bool adjusting, const void* context)>;

  // `path` is a V4L2 device node, or empty for a synthetic camera.
  CaptureDevice(std::string uniqueId,
                CaptureDevicePosition position,
                Capabilities caps,
                std::string path = {});

  // The video cameras of this machine: /dev/video0 (back) and /dev/video1 (front) when they
  // exist, or else two synthetic cameras.
  static std::vector<std::shared_ptr<CaptureDevice>> videoDevices(bool allowHardware = true);
  static Capabilities syntheticCapabilities(CaptureDevicePosition position);

  const std::string& uniqueId() const { return uniqueId_; }
  CaptureDevicePosition position() const { return position_; }
  const std::string& path() const { return path_; }
  bool isSynthetic() const { return path_.empty(); }
  const Capabilities& capabilities() const { return caps_; }

  bool isFocusPointOfInterestSupported() const { return caps_.focusPointOfInterest; }
  bool isFocusModeSupported(FocusMode mode) const;
  bool isExposurePointOfInterestSupported() const { return caps_.exposurePointOfInterest; }
  bool isExposureModeSupported(ExposureMode mode) const;
  bool hasTorch() const { return caps_.torch; }

  // Fails when another owner holds the lock or the device refuses configuration.
  bool lockForConfiguration();
  void unlockForConfiguration();
  // Test hook: makes every lock attempt fail (a device busy elsewhere).
  void setRefusesLock(bool refuses);

  // Setters need the lock; without it (or for an unsupported mode) they change nothing.
  void setFocusPointOfInterest(gfx::Point p);
  void setFocusMode(FocusMode mode);
  void setExposurePointOfInterest(gfx::Point p);
  void setExposureMode(ExposureMode mode);
  void setTorchMode(TorchMode mode);

  gfx::Point focusPointOfInterest() const;
  FocusMode focusMode() const;
  gfx::Point exposurePointOfInterest() const;
  ExposureMode exposureMode() const;
  TorchMode torchMode() const;
  bool isAdjustingExposure() const;

  void addExposureObserver(const void* context, ExposureObserver observer);
  void removeExposureObserver(const void* context);
  bool hasExposureObserver(const void* context) const;

  // One captured frame has passed: a synthetic camera moves its exposure towards the point and
  // reports when it has settled. Called by the capture thread (or a test).
  void frameCaptured();

  // Frames an exposure change takes to settle on a synthetic camera.
  static constexpr int kExposureSettleFrames = 6;

 private:
  const std::string uniqueId_;
  const CaptureDevicePosition position_;
  const Capabilities caps_;
  const std::string path_;

  mutable base::CheckedMutex mutex_;
  bool locked_ GUARDED_BY(mutex_) = false;
  bool refusesLock_ GUARDED_BY(mutex_) = false;
  gfx::Point focusPoint_ GUARDED_BY(mutex_){0.5, 0.5};
  FocusMode focusMode_ GUARDED_BY(mutex_) = FocusMode::ContinuousAutoFocus;
  gfx::Point exposurePoint_ GUARDED_BY(mutex_){0.5, 0.5};
  ExposureMode exposureMode_ GUARDED_BY(mutex_) = ExposureMode::ContinuousAutoExposure;
  TorchMode torch_ GUARDED_BY(mutex_) = TorchMode::Off;
  bool adjusting_ GUARDED_BY(mutex_) = false;
  int settleFrames_ GUARDED_BY(mutex_) = 0;
  std::map<const void*, ExposureObserver> observers_ GUARDED_BY(mutex_);
};

}  // namespace media
