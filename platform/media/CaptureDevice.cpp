/*
 * Describes one camera and keeps its focus, exposure and torch settings behind a single mutex.
 * videoDevices() builds the device list from /dev/video0 and /dev/video1, or falls back to two
 * synthetic cameras whose capabilities come from syntheticCapabilities(). A caller must win
 * lockForConfiguration() before any setter takes effect. Setters that are refused, or that ask for
 * a capability the device lacks, return silently. An accepted auto-exposure change starts a
 * countdown that frameCaptured() runs down once per frame, and the exposure observers are told
 * when it ends.
 */
#include "platform/media/CaptureDevice.h"

#include <filesystem>

namespace media {

CaptureDevice::CaptureDevice(std::string uniqueId,
                             CaptureDevicePosition position,
                             Capabilities caps,
                             std::string path)
    : uniqueId_(std::move(uniqueId)), position_(position), caps_(caps), path_(std::move(path)) {}

// Only the back synthetic camera gets focus control and a torch. Both synthetic cameras get every
// exposure capability.
CaptureDevice::Capabilities CaptureDevice::syntheticCapabilities(CaptureDevicePosition position) {
  Capabilities c;
  c.focusPointOfInterest = position == CaptureDevicePosition::Back;  // a fixed-focus selfie lens
  c.autoFocus = position == CaptureDevicePosition::Back;
  c.continuousAutoFocus = position == CaptureDevicePosition::Back;
  c.exposurePointOfInterest = true;
  c.continuousAutoExposure = true;
  c.lockedExposure = true;
  c.torch = position == CaptureDevicePosition::Back;
  return c;
}

// Index 0 maps to Back and index 1 to Front. A hardware camera gets default Capabilities, all
// false, so it supports no point of interest, only Locked focus, and no exposure mode. An error
// from exists() counts as absent.
std::vector<std::shared_ptr<CaptureDevice>> CaptureDevice::videoDevices(bool allowHardware) {
  std::vector<std::shared_ptr<CaptureDevice>> out;
  if (allowHardware) {
    std::error_code ec;
    const CaptureDevicePosition positions[2] = {CaptureDevicePosition::Back,
                                                CaptureDevicePosition::Front};
    for (int i = 0; i < 2; ++i) {
      const std::string path = "/dev/video" + std::to_string(i);
      if (std::filesystem::exists(path, ec))
        out.push_back(
            std::make_shared<CaptureDevice>("v4l2:" + path, positions[i], Capabilities{}, path));
    }
  }
  // The synthetic pair is used both when allowHardware is false and when neither node exists. Both
  // have an empty path, so isSynthetic() is true for them.
  if (out.empty()) {
    out.push_back(
        std::make_shared<CaptureDevice>("synthetic:back", CaptureDevicePosition::Back,
                                        syntheticCapabilities(CaptureDevicePosition::Back)));
    out.push_back(
        std::make_shared<CaptureDevice>("synthetic:front", CaptureDevicePosition::Front,
                                        syntheticCapabilities(CaptureDevicePosition::Front)));
  }
  return out;
}

bool CaptureDevice::isFocusModeSupported(FocusMode mode) const {
  switch (mode) {
    case FocusMode::Locked:
      return true;
    case FocusMode::AutoFocus:
      return caps_.autoFocus;
    case FocusMode::ContinuousAutoFocus:
      return caps_.continuousAutoFocus;
  }
  return false;
}

// AutoExpose and ContinuousAutoExposure are both answered by the continuous auto-exposure
// capability.
bool CaptureDevice::isExposureModeSupported(ExposureMode mode) const {
  switch (mode) {
    case ExposureMode::Locked:
      return caps_.lockedExposure;
    case ExposureMode::AutoExpose:
      return caps_.continuousAutoExposure;
    case ExposureMode::ContinuousAutoExposure:
      return caps_.continuousAutoExposure;
  }
  return false;
}

// The lock is not re-entrant and has no owner: a second call fails even from the holder, and any
// caller may unlock.
bool CaptureDevice::lockForConfiguration() {
  std::lock_guard lock(mutex_);
  if (locked_ || refusesLock_)
    return false;
  locked_ = true;
  return true;
}

// Clears the lock without checking that it was held.
void CaptureDevice::unlockForConfiguration() {
  std::lock_guard lock(mutex_);
  locked_ = false;
}

void CaptureDevice::setRefusesLock(bool refuses) {
  std::lock_guard lock(mutex_);
  refusesLock_ = refuses;
}

// Each setter checks the lock and the capability under the same mutex, so a concurrent
// unlockForConfiguration() cannot slip between the check and the write.
void CaptureDevice::setFocusPointOfInterest(gfx::Point p) {
  std::lock_guard lock(mutex_);
  if (locked_ && caps_.focusPointOfInterest)
    focusPoint_ = p;
}

void CaptureDevice::setFocusMode(FocusMode mode) {
  std::lock_guard lock(mutex_);
  if (locked_ && isFocusModeSupported(mode))
    focusMode_ = mode;
}

void CaptureDevice::setExposurePointOfInterest(gfx::Point p) {
  std::lock_guard lock(mutex_);
  if (locked_ && caps_.exposurePointOfInterest)
    exposurePoint_ = p;
}

void CaptureDevice::setExposureMode(ExposureMode mode) {
  std::lock_guard lock(mutex_);
  if (!locked_ || !isExposureModeSupported(mode))
    return;
  exposureMode_ = mode;
  if (mode == ExposureMode::ContinuousAutoExposure || mode == ExposureMode::AutoExpose) {
    // The camera meters afresh at the point and needs a few frames to settle.
    adjusting_ = true;
    settleFrames_ = kExposureSettleFrames;
  } else {
    adjusting_ = false;
    settleFrames_ = 0;
  }
}

void CaptureDevice::setTorchMode(TorchMode mode) {
  std::lock_guard lock(mutex_);
  if (locked_ && caps_.torch)
    torch_ = mode;
}

gfx::Point CaptureDevice::focusPointOfInterest() const {
  std::lock_guard lock(mutex_);
  return focusPoint_;
}
FocusMode CaptureDevice::focusMode() const {
  std::lock_guard lock(mutex_);
  return focusMode_;
}
gfx::Point CaptureDevice::exposurePointOfInterest() const {
  std::lock_guard lock(mutex_);
  return exposurePoint_;
}
ExposureMode CaptureDevice::exposureMode() const {
  std::lock_guard lock(mutex_);
  return exposureMode_;
}
TorchMode CaptureDevice::torchMode() const {
  std::lock_guard lock(mutex_);
  return torch_;
}
bool CaptureDevice::isAdjustingExposure() const {
  std::lock_guard lock(mutex_);
  return adjusting_;
}

// The context pointer is the key, so adding again with the same context replaces the earlier
// observer.
void CaptureDevice::addExposureObserver(const void* context, ExposureObserver observer) {
  std::lock_guard lock(mutex_);
  observers_[context] = std::move(observer);
}

void CaptureDevice::removeExposureObserver(const void* context) {
  std::lock_guard lock(mutex_);
  observers_.erase(context);
}

bool CaptureDevice::hasExposureObserver(const void* context) const {
  std::lock_guard lock(mutex_);
  return observers_.count(context) != 0;
}

void CaptureDevice::frameCaptured() {
  std::vector<std::pair<const void*, ExposureObserver>> notify;
  {
    std::lock_guard lock(mutex_);
    // Starting from kExposureSettleFrames = 6, calls one to five bring the count down to 1 and
    // return. The sixth call brings it to 0, ends the adjustment and notifies every observer with
    // false. Calls that arrive while the device is not adjusting change nothing.
    if (!adjusting_ || --settleFrames_ > 0)
      return;
    adjusting_ = false;
    notify.assign(observers_.begin(), observers_.end());
  }
  // Outside the lock: an observer may remove itself or reconfigure the device.
  for (auto& [context, observer] : notify)
    if (observer)
      observer(false, context);
}

}  // namespace media
