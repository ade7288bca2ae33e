/*
 * Wraps a preview camera for the image picker. make() opens the camera, attaches its session to a
 * black preview view and starts it, and the destructor detaches the view and stops the session.
 * takePicture asks the still output for one JPEG at zoom 1 and hands the decoded image, or null,
 * to the callback on the main queue.
 */
#include "broadcast/ZunoPickerCamera.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"

std::shared_ptr<ZunoPickerCamera> ZunoPickerCamera::make() {
  BASE_DCHECK_MAIN_THREAD();
  auto camera = ZunoPreviewCamera::initCamera();
  if (!camera)
    return nullptr;
  auto view = ZunoPreviewCameraView::make({});
  view->setBackgroundColor(gfx::Color::blackColor());
  view->setSession(camera->captureSession());
  camera->startSession();
  return std::make_shared<ZunoPickerCamera>(std::move(camera), std::move(view));
}

ZunoPickerCamera::ZunoPickerCamera(std::shared_ptr<ZunoPreviewCamera> camera,
                                   std::shared_ptr<ZunoPreviewCameraView> view)
    : camera_(std::move(camera)), view_(std::move(view)) {}

ZunoPickerCamera::~ZunoPickerCamera() {
  view_->setSession(nullptr);
  camera_->stopSession();
}

void ZunoPickerCamera::takePicture(std::function<void(gfx::ImagePtr)> done) {
  BASE_DCHECK_MAIN_THREAD();
  auto connection = camera_->findVideoConnection();
  // Without a video connection the capture is still asked for, with a null connection.
  if (connection)
    connection->setVideoScaleAndCropFactor(1.0);
  camera_->stillImageOutput()->captureStillImageAsynchronously(
      connection, [done = std::move(done)](std::vector<uint8_t> jpeg, std::string) {
        // An empty reply gives a null image; decoding runs on the capture callback's thread, and
        // the result is delivered on the main queue.
        gfx::ImagePtr image = jpeg.empty() ? nullptr : gfx::Image::decode(jpeg);
        base::DispatchQueue::main()->async([done, image] {
          if (done)
            done(image);
        });
      });
}
