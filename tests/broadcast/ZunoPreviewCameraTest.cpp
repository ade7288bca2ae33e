#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>

#include "broadcast/ZunoLiveVideoCore.h"
#include "broadcast/ZunoPreviewCamera.h"
#include "broadcast/ZunoPreviewCameraView.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageContext.h"

namespace {

using media::CaptureDevicePosition;

class PreviewCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZunoPreviewCamera::setDeviceProvider([this] { return devices; });
    tags({});
  }
  void TearDown() override {
    ZunoPreviewCamera::setDeviceProvider(nullptr);
    ZunoLiveVideoCore::setSettingsProvider(nullptr);
    base::RunLoop::main().runPending();
  }
  void tags(std::vector<int64_t> list) {
    ZunoLiveVideoCore::setSettingsProvider([list] {
      ZunoLiveVideoCore::SettingsInputs in;
      in.barStateArray = list;
      return in;
    });
  }

  std::vector<std::shared_ptr<media::CaptureDevice>> devices =
      media::CaptureDevice::videoDevices(false);
};

TEST_F(PreviewCameraTest, StartsOnTheCameraTheStoredTagsChoose) {
  auto back = ZunoPreviewCamera::initCamera();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->activeCamera()->position(), CaptureDevicePosition::Back);
  EXPECT_EQ(back->videoDevice(), back->activeCamera());
  EXPECT_FALSE(back->captureSession()->isRunning());
  EXPECT_EQ(back->captureSession()->sessionPreset(), "iFrame960x540");
  EXPECT_FALSE(back->defaultFormat().empty());
  ASSERT_TRUE(back->findVideoConnection());

  tags({149, 152});
  auto front = ZunoPreviewCamera::initCamera();
  ASSERT_TRUE(front);
  EXPECT_EQ(front->activeCamera()->position(), CaptureDevicePosition::Front);
}

TEST_F(PreviewCameraTest, NoCameraObjectWithOneCameraOrOneThatCannotOpen) {
  devices.resize(1);
  EXPECT_EQ(ZunoPreviewCamera::initCamera(), nullptr);
  devices = {std::make_shared<media::CaptureDevice>(
                 "v4l2:/nonexistent/video8", CaptureDevicePosition::Back,
                 media::CaptureDevice::Capabilities{}, "/nonexistent/video8"),
             media::CaptureDevice::videoDevices(false)[1]};
  EXPECT_EQ(ZunoPreviewCamera::initCamera(), nullptr);  // the back camera is chosen and fails
}

TEST_F(PreviewCameraTest, SwitchingFollowsTheFlipRule) {
  auto camera = ZunoPreviewCamera::initCamera();
  ASSERT_TRUE(camera);
  // The flip button adds the front tag, then switches: to the front camera.
  tags({152});
  ASSERT_TRUE(camera->switchCameras());
  EXPECT_EQ(camera->activeCamera()->position(), CaptureDevicePosition::Front);
  // Switching again with the tag still there: a new input, still the front camera.
  auto before = camera->activeVideoInput();
  ASSERT_TRUE(camera->switchCameras());
  EXPECT_NE(camera->activeVideoInput(), before);
  EXPECT_EQ(camera->activeCamera()->position(), CaptureDevicePosition::Front);
  EXPECT_EQ(camera->captureSession()->inputs().size(), 1u);
  // Tag removed: the camera opposite the active one.
  tags({});
  ASSERT_TRUE(camera->switchCameras());
  EXPECT_EQ(camera->activeCamera()->position(), CaptureDevicePosition::Back);
}

TEST_F(PreviewCameraTest, ViewShowsTheRunningSessionInItsOrientationAndStillsAreJpeg) {
  auto camera = ZunoPreviewCamera::initCamera();
  ASSERT_TRUE(camera);
  auto view = ZunoPreviewCameraView::make({0, 0, 375, 667});
  view->setSession(camera->captureSession());
  EXPECT_EQ(view->session(), camera->captureSession());
  EXPECT_EQ(view->previewLayer()->videoGravity(), media::kLayerVideoGravityResizeAspectFill);
  camera->startSession();
  auto& loop = base::RunLoop::main();
  ASSERT_TRUE(loop.runUntil([&] { return !view->previewLayer()->latestFrame().empty(); }, 5));
  auto frame = view->previewLayer()->latestFrame();
  EXPECT_EQ(frame.width(), 540);
  EXPECT_EQ(frame.height(), 960);
  // Drawn over the whole view.
  auto shot =
      gfx::ImageContext::draw({375, 667}, 1.0, [&](gfx::Canvas& c) { view->renderContent(c); });
  ASSERT_TRUE(shot);
  EXPECT_GT(shot->pixelAt(2, 2).alpha(), 0.99);
  EXPECT_GT(shot->pixelAt(372, 664).alpha(), 0.99);

  std::mutex m;
  std::vector<uint8_t> jpeg;
  std::atomic<bool> got{false};
  camera->takeStaticPicture([&](std::vector<uint8_t> data) {
    std::lock_guard lock(m);
    jpeg = std::move(data);
    got = true;
  });
  ASSERT_TRUE(loop.runUntil([&] { return got.load(); }, 5));
  std::lock_guard lock(m);
  auto image = gfx::Image::decode(jpeg);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 540);
  EXPECT_EQ(image->pixelHeight(), 960);
  EXPECT_DOUBLE_EQ(camera->findVideoConnection()->videoScaleAndCropFactor(), 2.0);

  view->setCameraOrientation(media::CaptureVideoOrientation::LandscapeRight);
  ASSERT_TRUE(loop.runUntil([&] { return view->previewLayer()->latestFrame().width() == 960; }, 5));
  camera->stopSession();
  EXPECT_FALSE(camera->captureSession()->isRunning());
}

// A new picture reaches the view from the capture thread, which must never hold the view
// itself: if the main thread let go of its last owner meanwhile, the view would be destroyed
// on the capture thread. Looked at where the capture thread wakes the main thread with the
// picture's news (the loop's wake hook runs on the waking thread), while the main thread holds
// the view, runs none of its own work and so holds no other reference.
TEST_F(PreviewCameraTest, TheCaptureThreadNeverHoldsTheView) {
  auto camera = ZunoPreviewCamera::initCamera();
  ASSERT_TRUE(camera);
  auto view = ZunoPreviewCameraView::make({0, 0, 375, 667});
  view->setSession(camera->captureSession());
  view->setShown(true);  // as a window on a refreshing screen finds it
  const std::weak_ptr<ui::View> weak = view;
  auto& loop = base::RunLoop::main();
  std::promise<long> owners;
  std::atomic<bool> told{false};
  loop.setWakeHook([&] {
    if (!base::RunLoop::isMainThread() && !told.exchange(true))
      owners.set_value(weak.use_count());
  });
  camera->startSession();
  auto seen = owners.get_future();
  ASSERT_EQ(seen.wait_for(std::chrono::seconds(10)), std::future_status::ready)
      << "no picture woke the main thread";
  EXPECT_EQ(seen.get(), 1) << "another thread held the view while a picture arrived";
  camera->stopSession();
  loop.setWakeHook(nullptr);
  view.reset();
  EXPECT_TRUE(weak.expired());
  loop.runPending();
}

}  // namespace
