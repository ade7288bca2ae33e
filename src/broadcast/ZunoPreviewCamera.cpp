/*
 * Opens a camera for previews and stills. initCamera builds a capture session at the 960x540
 * preset with one video input and a JPEG still output, and returns null when no device or input
 * fits. The device list comes from a test provider when one is set, else the system's video
 * devices. switchCameras swaps the input inside one configuration block, and takeStaticPicture
 * takes a zoomed portrait JPEG.
 */
#include "broadcast/ZunoPreviewCamera.h"

#include <algorithm>

#include "broadcast/ZunoLiveVideoCore.h"
#include "platform/base/SequenceChecker.h"

namespace {

// Set by tests and read as a camera is made, both on the main thread: checked there, no lock.
std::function<std::vector<std::shared_ptr<media::CaptureDevice>>()>& provider() {
  static std::function<std::vector<std::shared_ptr<media::CaptureDevice>>()> p;
  return p;
}

}  // namespace

void ZunoPreviewCamera::setDeviceProvider(
    std::function<std::vector<std::shared_ptr<media::CaptureDevice>>()> p) {
  BASE_DCHECK_MAIN_THREAD();
  provider() = std::move(p);
}

std::shared_ptr<ZunoPreviewCamera> ZunoPreviewCamera::initCamera() {
  BASE_DCHECK_MAIN_THREAD();
  auto camera = std::make_shared<ZunoPreviewCamera>();
  camera->devices_ = provider() ? provider()() : media::CaptureDevice::videoDevices(true);
  camera->captureSession_ = media::CaptureSession::make();
  camera->captureSession_->setSessionPreset("iFrame960x540");
  // With no input yet, activeCamera is null, so inactiveCamera picks front when the stored tags
  // ask for it and back otherwise; fewer than two devices gives null, and then no camera is
  // returned.
  camera->videoDevice_ = camera->inactiveCamera();
  if (!camera->videoDevice_)
    return nullptr;
  auto input = media::CaptureDeviceInput::make(camera->videoDevice_);
  if (!input || !camera->captureSession_->canAddInput(input))
    return nullptr;
  camera->captureSession_->addInput(input);
  camera->activeVideoInput_ = input;
  camera->defaultFormat_ = camera->videoDevice_->uniqueId() + " 960x540";
  camera->stillImageOutput_ = std::make_shared<media::CaptureStillImageOutput>();
  camera->stillImageOutput_->setOutputSettings({{"AVVideoCodecKey", "jpeg"}});
  // The still output is attached only if the session accepts it; the camera is returned either
  // way.
  if (camera->captureSession_->canAddOutput(camera->stillImageOutput_))
    camera->captureSession_->addOutput(camera->stillImageOutput_);
  return camera;
}

void ZunoPreviewCamera::startSession() {
  if (!captureSession_->isRunning())
    captureSession_->startRunning();
}

void ZunoPreviewCamera::stopSession() {
  if (captureSession_->isRunning())
    captureSession_->stopRunning();
}

size_t ZunoPreviewCamera::cameraCount() const {
  return devices_.size();
}

bool ZunoPreviewCamera::canSwitchCameras() const {
  return cameraCount() > 1;
}

std::shared_ptr<media::CaptureDevice> ZunoPreviewCamera::cameraWithPosition(
    media::CaptureDevicePosition p) const {
  for (const auto& d : devices_)
    if (d->position() == p)
      return d;
  return nullptr;
}

std::shared_ptr<media::CaptureDevice> ZunoPreviewCamera::activeCamera() const {
  auto input = activeVideoInput();
  return input ? input->device() : nullptr;
}

std::shared_ptr<media::CaptureDevice> ZunoPreviewCamera::inactiveCamera() const {
  // The result needs at least two devices, and is null when none has the wanted position.
  if (cameraCount() < 2)
    return nullptr;
  const auto tags = ZunoLiveVideoCore::currentSettings().barStateArray;
  // The front-camera tag outranks the current input, so while it is stored every switch asks for
  // the front camera.
  if (std::find(tags.begin(), tags.end(), ZunoLiveVideoCore::kFrontCameraTag) != tags.end())
    return cameraWithPosition(media::CaptureDevicePosition::Front);
  const auto active = activeCamera();
  if (active && active->position() == media::CaptureDevicePosition::Back)
    return cameraWithPosition(media::CaptureDevicePosition::Front);
  return cameraWithPosition(media::CaptureDevicePosition::Back);
}

bool ZunoPreviewCamera::switchCameras() {
  if (!canSwitchCameras())
    return false;
  auto input = media::CaptureDeviceInput::make(inactiveCamera());
  if (!input)
    return false;
  auto old = activeVideoInput();
  captureSession_->beginConfiguration();
  if (old)
    captureSession_->removeInput(old);
  // If the new input is refused, the old one is put back, and the call still answers true.
  if (captureSession_->canAddInput(input)) {
    captureSession_->addInput(input);
    activeVideoInput_ = input;
  } else if (old) {
    captureSession_->addInput(old);
  }
  captureSession_->commitConfiguration();
  return true;
}

std::shared_ptr<media::CaptureConnection> ZunoPreviewCamera::findVideoConnection() const {
  for (const auto& c : stillImageOutput_->connections())
    for (const auto& type : c->inputPortMediaTypes)
      if (type == media::kCaptureMediaTypeVideo)
        return c;
  return nullptr;
}

void ZunoPreviewCamera::takeStaticPicture(std::function<void(std::vector<uint8_t>)> done) {
  auto connection = findVideoConnection();
  if (connection) {
    // Stills taken here use zoom 2 and portrait orientation; empty results never reach the
    // callback.
    connection->setVideoScaleAndCropFactor(2.0);
    connection->setVideoOrientation(media::CaptureVideoOrientation::Portrait);
  }
  stillImageOutput_->captureStillImageAsynchronously(
      connection, [done = std::move(done)](std::vector<uint8_t> jpeg, std::string) {
        if (done && !jpeg.empty())
          done(std::move(jpeg));
      });
}
