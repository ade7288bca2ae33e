#pragma once

#include <memory>

#include "broadcast/ZunoPickerCamera.h"
#include "broadcast/ZunoPreviewCamera.h"
#include "platform/media/CaptureDevice.h"
#include "platform/ui/ImagePickerController.h"

// The picture picker's camera as the app installs it, on the kit's synthetic cameras (what a
// machine without a camera has; a test does not count on a real one), for the object's life.
class SyntheticPickerCamera {
 public:
  SyntheticPickerCamera() {
    ZunoPreviewCamera::setDeviceProvider([] { return media::CaptureDevice::videoDevices(false); });
    ui::ImagePickerController::setCameraSource(
        []() -> std::shared_ptr<ui::ImagePickerCamera> { return ZunoPickerCamera::make(); });
  }
  ~SyntheticPickerCamera() {
    ui::ImagePickerController::setCameraSource(nullptr);
    ZunoPreviewCamera::setDeviceProvider(nullptr);
  }
  SyntheticPickerCamera(const SyntheticPickerCamera&) = delete;
  SyntheticPickerCamera& operator=(const SyntheticPickerCamera&) = delete;
};
