#pragma once

#include <functional>
#include <memory>

#include "broadcast/ZunoPreviewCamera.h"
#include "broadcast/ZunoPreviewCameraView.h"
#include "platform/ui/ImagePickerController.h"

// The camera of the picture picker ("相机" on the attestation and cover screens): the camera
// the preview would choose, which is the kit's moving synthetic picture on a machine without
// one, as on the prepare screen. It runs from make() until it goes; a still is the next whole
// picture of the session, not zoomed. Main thread only.
class ZunoPickerCamera : public ui::ImagePickerCamera {
 public:
  // Null when no camera can be opened.
  static std::shared_ptr<ZunoPickerCamera> make();
  ~ZunoPickerCamera() override;

  std::shared_ptr<ui::View> previewView() override { return view_; }
  void takePicture(std::function<void(gfx::ImagePtr)> done) override;

  ZunoPickerCamera(std::shared_ptr<ZunoPreviewCamera> camera,
                   std::shared_ptr<ZunoPreviewCameraView> view);

 private:
  std::shared_ptr<ZunoPreviewCamera> camera_;
  std::shared_ptr<ZunoPreviewCameraView> view_;
};
