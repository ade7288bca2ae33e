#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "VideoCoreFixture.h"
#include "broadcast/ZunoLivePreviewView.h"
#include "model/ZunoLiveConfig.h"
#include "platform/gfx/Color.h"
#include "platform/media/LiveVideoCapture.h"
#include "platform/ui/FrameSource.h"
#include "platform/ui/Window.h"
#include "tests/service/ZunoTestHome.h"

namespace {

TEST(ZunoLiveVideoCoreConfig, SampleRateFollowsTheDeviceModel) {
  const std::pair<const char*, int> cases[] = {
      {"iPhone8,1", 48000}, {"iPhone10,3", 48000}, {"iPhone7,2", 44100}, {"iPad5,1", 48000},
      {"iPad4,7", 44100},   {"iPod7,1", 44100},    {"x86_64", 44100},    {"iPhone", 44100},
      {"iPhone,1", 44100},  {"iPhoneX9,1", 44100}, {"", 44100},
  };
  for (auto& [model, rate] : cases)
    EXPECT_EQ(ZunoLiveVideoCore::audioSampleRateForModel(model), rate) << model;
  EXPECT_EQ(ZunoLiveVideoCore::audioConfiguration().numberOfChannels, 2);
  EXPECT_EQ(ZunoLiveVideoCore::audioConfiguration().audioBitRate, 64000);
}

TEST(ZunoLiveVideoCoreConfig, VideoIsFixedWhateverTheCallerAsks) {
  const auto v = ZunoLiveVideoCore::videoConfiguration({860, 480}, true);
  EXPECT_EQ(v.videoWidth, 860);
  EXPECT_EQ(v.videoHeight, 480);
  EXPECT_EQ(v.videoBitRate, 1228800);
  EXPECT_EQ(v.videoMaxBitRate, 2457600);
  EXPECT_EQ(v.videoMinBitRate, 614400);
  EXPECT_EQ(v.videoFrameRate, 25);
  EXPECT_EQ(v.videoMaxKeyframeInterval, 50);
  EXPECT_TRUE(v.landscape);
  EXPECT_FALSE(v.adaptiveBitRate);
  EXPECT_EQ(v.sessionPreset, media::CaptureSessionPreset::Preset720x1280);
}

TEST_F(VideoCoreTest, WithoutASessionSwitchesAreLostAndCallsDoNothing) {
  core->setBeautyFace(true);
  core->setBeautyLevel(0.9);
  core->setTorch(true);
  core->setMute(true);
  core->setWaterMarkView(ui::View::make({0, 0, 10, 10}));
  core->setCameraFront(true);
  core->focuxAtPoint({10, 10});
  core->connect();  // no session: nothing happens (and nothing crashes)
  core->disconnect();
  base::RunLoop::main().runPending();
  EXPECT_FALSE(core->beautyFace());
  EXPECT_EQ(core->beautyLevel(), 0.0);
  EXPECT_FALSE(core->torch());
  EXPECT_FALSE(core->mute());
  EXPECT_EQ(core->waterMarkView(), nullptr);
  EXPECT_TRUE(log->states.empty());
}

TEST_F(VideoCoreTest, CameraStartsAsTheStoredOptionTagsSayAndTogglesEitherWay) {
  ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
  for (bool front : {false, true}) {
    ZunoLiveVideoCore::setSettingsProvider([front] {
      ZunoLiveVideoCore::SettingsInputs in;
      in.isLiveVertical = true;
      in.barStateArray = front ? std::vector<int64_t>{149, 152} : std::vector<int64_t>{151};
      return in;
    });
    ASSERT_TRUE(init(std::make_shared<FakePreview>(gfx::Size{375, 667})));
    const auto start =
        front ? media::CaptureDevicePosition::Front : media::CaptureDevicePosition::Back;
    EXPECT_EQ(core->session()->captureDevicePosition(), start);
    EXPECT_FALSE(core->session()->videoConfiguration().landscape);
    core->setCameraFront(true);
    EXPECT_NE(core->session()->captureDevicePosition(), start);
    core->setCameraFront(true);  // the argument is not read: it toggles back
    EXPECT_EQ(core->session()->captureDevicePosition(), start);
    core->setCameraFront(false);
    EXPECT_NE(core->session()->captureDevicePosition(), start);
  }
}

TEST_F(VideoCoreTest, SessionStartsCapturingWithTheKitDefaultsAndPassesSwitchesThrough) {
  ASSERT_TRUE(init(std::make_shared<FakePreview>(gfx::Size{375, 667})));
  ASSERT_TRUE(core->session());
  EXPECT_TRUE(core->session()->running());
  EXPECT_FALSE(core->beautyFace());
  EXPECT_DOUBLE_EQ(core->beautyLevel(), 0.5);
  EXPECT_TRUE(core->session()->videoConfiguration().landscape);  // not vertical by default
  EXPECT_EQ(core->session()->videoConfiguration().videoBitRate, 1228800);  // not 800000
  EXPECT_EQ(core->rtmpUrl(), "rtmp://127.0.0.1:1/live/key");
  core->setBeautyFace(true);
  core->setBeautyLevel(1.0);
  core->setMute(true);
  core->setTorch(true);
  auto wm = ui::View::make({10, 20, 100, 40});
  core->setWaterMarkView(wm);
  EXPECT_TRUE(core->beautyFace());
  EXPECT_DOUBLE_EQ(core->beautyLevel(), 1.0);
  EXPECT_TRUE(core->mute());
  EXPECT_TRUE(core->torch());
  EXPECT_EQ(core->waterMarkView(), wm);
  // The preview is shown the processed picture at the pushed size.
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return preview->frames > 0; }, 5));
  EXPECT_EQ(preview->width, 480);

  core->LiveRelease();
  EXPECT_EQ(core->session(), nullptr);
  EXPECT_FALSE(core->beautyFace());
}

TEST_F(VideoCoreTest, FocusTapBecomesAUnitPointClampedToThePicture) {
  ASSERT_TRUE(init(std::make_shared<FakePreview>(gfx::Size{400, 800})));
  auto device = core->session()->videoCapture().device();
  struct Case {
    gfx::Point tap, unit;
  } cases[] = {
      {{200, 400}, {0.5, 0.5}},
      {{100, 600}, {0.25, 0.75}},
      {{-50, 900}, {0.0, 1.0}},  // outside the preview: held to its edges
  };
  for (const auto& c : cases) {
    core->focuxAtPoint(c.tap);
    EXPECT_EQ(device->focusPointOfInterest(), c.unit);
    EXPECT_EQ(device->exposurePointOfInterest(), c.unit);
    EXPECT_EQ(device->focusMode(), media::FocusMode::AutoFocus);
  }
  // A preview with no size: the tap is ignored.
  preview->size_ = {0, 0};
  core->focuxAtPoint({10, 10});
  EXPECT_EQ(device->focusPointOfInterest(), (gfx::Point{0.0, 1.0}));
}

TEST_F(VideoCoreTest, OrientationThatDisagreesRefusesCaptureWithAnError) {
  ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
  // Not vertical means landscape: the portrait status bar disagrees.
  EXPECT_FALSE(init(std::make_shared<FakePreview>(gfx::Size{375, 667})));
  EXPECT_EQ(core->session(), nullptr);
  EXPECT_NE(core->lastError().find("landscape"), std::string::npos);
  core->connect();  // no session: nothing happens
  EXPECT_TRUE(log->states.empty());

  vertical(true);
  EXPECT_TRUE(init(std::make_shared<FakePreview>(gfx::Size{375, 667})));
  EXPECT_TRUE(core->lastError().empty());
}

TEST_F(VideoCoreTest, DisconnectDismissesTheHudOnTheMainQueue) {
  int dismissed = 0;
  ZunoLiveVideoCore::setHudDismisser([&] { ++dismissed; });
  ASSERT_TRUE(init(std::make_shared<FakePreview>(gfx::Size{375, 667})));
  core->disconnect();
  EXPECT_EQ(dismissed, 0);
  base::RunLoop::main().runPending();
  EXPECT_EQ(dismissed, 1);
}

}  // namespace

namespace {

TEST_F(VideoCoreTest, PreviewViewGetsThePictureAtItsBackAndTapsUseItsBounds) {
  auto room = ui::View::make({0, 0, 300, 600});
  auto overlay = ui::View::make({0, 0, 300, 600});
  room->addSubview(overlay);
  ASSERT_TRUE(core->LiveInit("rtmp://127.0.0.1:1/live/k", room, {480, 860}, 0));
  ASSERT_EQ(room->subviews().size(), 2u);
  auto picture = room->subviews()[0];
  EXPECT_EQ(picture->className(), "ZunoLivePreviewView");
  EXPECT_EQ(picture->frame(), room->bounds());
  core->focuxAtPoint({150, 150});
  EXPECT_EQ(core->session()->videoCapture().device()->focusPointOfInterest(),
            (gfx::Point{0.5, 0.25}));
  // In a window the picture fills the room's view (the overlay above it is clear).
  auto window = std::make_shared<ui::Window>(gfx::Rect(0, 0, 300, 600));
  window->addSubview(room);
  ASSERT_TRUE(base::RunLoop::main().runUntil(
      [&] { return std::static_pointer_cast<ZunoLivePreviewView>(picture)->framesShown() > 0; },
      5));
  auto shot = window->snapshotImage(1.0);
  ASSERT_TRUE(shot);
  if (const char* out = std::getenv("CASTNOVA_SNAPSHOT_DIR"))
    shot->writePNG(std::filesystem::path(out) / "live-preview.png");
  EXPECT_GT(shot->pixelAt(5, 5).alpha(), 0.99);
  EXPECT_GT(shot->pixelAt(295, 595).alpha(), 0.99);
  core->LiveRelease();
  EXPECT_EQ(room->subviews().size(), 1u);  // the picture goes with the session
}

// Each frame asks the main thread for a redraw only where something presents the screen; a
// headless run draws the newest frame all the same when it takes a picture.
TEST(ZunoLivePreviewViewTest, AFrameAsksForARedrawOnlyWhereTheScreenIsShown) {
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "a screen shown" : "headless");
    if (!shown)
      ui::FrameSource::install(nullptr);
    auto window = std::make_shared<ui::Window>(gfx::Rect(0, 0, 40, 40));
    auto view = ZunoLivePreviewView::make({0, 0, 40, 40});
    window->addSubview(view);
    base::RunLoop::main().runPending();
    window->takeNeedsDisplay();
    media::VideoFrame frame(64, 64);
    frame.fill(76, 84, 255);  // red
    view->displayFrame(frame);
    base::RunLoop::main().runPending();
    EXPECT_EQ(window->takeNeedsDisplay(), shown);
    EXPECT_EQ(view->framesShown(), 1);
    auto shot = window->snapshotImage(1.0);
    ASSERT_TRUE(shot);
    const gfx::Color middle = shot->pixelAt(20, 20);
    EXPECT_GT(middle.red(), 0.8);
    EXPECT_LT(middle.green(), 0.2);
  }
}

// The window takes the newest picture under the preview's lock and converts it after letting
// go: while it holds one, the camera's thread keeps pushing without waiting, and what it holds
// stays as it was.
TEST_F(VideoCoreTest, APictureHandedOutStaysAsItWasWhileTheCameraKeepsPushing) {
  auto view = ZunoLivePreviewView::make({0, 0, 40, 40});
  media::VideoFrame first(64, 48);
  first.fill(16, 128, 128);
  view->keepFrame(first);
  const auto held = view->picture();
  ASSERT_TRUE(held);
  std::thread camera([&] {
    for (const uint8_t luma : {76, 150, 200}) {
      media::VideoFrame frame(64, 48);
      frame.fill(luma, 84, 255);
      view->keepFrame(frame);
    }
  });
  camera.join();
  EXPECT_EQ(held->y[0], 16) << "held, it is not written over";
  EXPECT_EQ(held->width, 64);
  const auto newest = view->picture();
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->y[0], 200);
  EXPECT_EQ(view->framesShown(), 4);
}

// The camera's thread keeps pushing while the main thread reads each newest picture whole and
// lets it go: a picture is written again only after its last reader is done with it, so what
// a reader holds is one picture throughout (ThreadSanitizer, which the threaded tests run
// under, also reports a write not ordered after the last read).
TEST(ZunoLivePreviewViewTest, APictureIsWrittenAgainOnlyOnceEveryReaderLetItGo) {
  auto view = ZunoLivePreviewView::make({0, 0, 40, 40});
  // Counted, not timed: the camera goes on until the main thread has read enough pictures.
  constexpr int kFrames = 400, kReads = 200;
  std::atomic<int> reads{0};
  std::atomic<bool> done{false};
  std::thread camera([&] {
    media::VideoFrame frame(64, 48);
    for (int i = 0; i < kFrames || reads.load() < kReads; ++i) {
      frame.fill(uint8_t(16 + i % 200), 128, 128);
      view->keepFrame(frame);
    }
    done = true;
  });
  bool changed = false;
  while (!done.load() && !changed) {
    const auto held = view->picture();
    if (!held)
      continue;
    const uint8_t first = held->y[0];
    for (int row = 0; row < held->height && !changed; ++row)
      changed =
          std::any_of(held->y + row * held->strideY, held->y + row * held->strideY + held->width,
                      [&](uint8_t luma) { return luma != first; });
    ++reads;
  }
  reads = kReads;  // a reader that stopped early lets the camera end
  camera.join();
  EXPECT_FALSE(changed) << "a picture changed while held";
  EXPECT_GE(view->framesShown(), kFrames);
}

// A picture the session is done with is kept as it is: the session gets the memory of an
// earlier picture that nobody shows any more when it has the same size, and keeps its own when
// it has not. (The one shown just before stays shown until the new one is in.)
TEST(ZunoLivePreviewViewTest, AKeptFrameIsShownAndItsSizeDecidesWhatComesBack) {
  struct Case {
    const char* what;
    int earlierWidth, earlierHeight;
    bool exchanged;
  };
  const Case cases[] = {{"the same size", 64, 48, true}, {"another size", 32, 32, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto view = ZunoLivePreviewView::make({0, 0, 40, 40});
    media::VideoFrame earlier(c.earlierWidth, c.earlierHeight);
    earlier.fill(16, 128, 128);
    view->keepFrame(earlier);
    media::VideoFrame between(c.earlierWidth, c.earlierHeight);
    between.fill(40, 128, 128);
    view->keepFrame(between);
    media::VideoFrame frame(64, 48);
    frame.fill(76, 84, 255);
    view->keepFrame(frame);
    EXPECT_EQ(view->framesShown(), 3);
    const auto shown = view->picture();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->width, 64);
    EXPECT_EQ(shown->height, 48);
    EXPECT_EQ(shown->y[0], 76);
    // What the session fills next.
    EXPECT_EQ(frame.width(), 64);
    EXPECT_EQ(frame.height(), 48);
    EXPECT_EQ(frame.y()[0], c.exchanged ? 16 : 76);
  }
}

TEST_F(VideoCoreTest, WatermarkViewIsRenderedAtItsFrameAndFollowsIt) {
  ASSERT_TRUE(init(std::make_shared<FakePreview>(gfx::Size{375, 667})));
  auto label = ui::View::make({40, 90, 120, 30});
  label->setBackgroundColor(gfx::Color::rgb(255, 0, 0));
  core->setWaterMarkView(label);
  EXPECT_EQ(core->waterMarkView(), label);
  auto image = core->session()->waterMarkView();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 120);
  EXPECT_EQ(image->height, 30);
  EXPECT_EQ(image->x, 40);
  EXPECT_EQ(image->y, 90);
  EXPECT_EQ(image->rgba[0], 255);  // red, opaque
  EXPECT_EQ(image->rgba[3], 255);
  // Dragged: the next check renders it where it is now.
  label->setCenter({200, 300});
  core->refreshWaterMark();
  image = core->session()->waterMarkView();
  EXPECT_EQ(image->x, 140);
  EXPECT_EQ(image->y, 285);
  label->setHidden(true);
  core->refreshWaterMark();
  EXPECT_EQ(core->session()->waterMarkView(), nullptr);
  core->setWaterMarkView(nullptr);
  EXPECT_EQ(core->waterMarkView(), nullptr);
}

}  // namespace

namespace {

TEST_F(VideoCoreTest, ReadsOrientationAndCameraFromTheSettingsStore) {
  ZunoTestHome home;
  ZunoLiveVideoCore::setSettingsProvider(nullptr);  // the store itself
  ZunoLiveConfig::sharedConfig().setIsLiveVertical(true);
  base::Value tags;
  tags.push(int64_t{150});
  tags.push(int64_t{152});
  ZunoLiveConfig::sharedConfig().setBarStateArray(tags);
  ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
  ASSERT_TRUE(init(std::make_shared<FakePreview>(gfx::Size{375, 667})));
  EXPECT_FALSE(core->session()->videoConfiguration().landscape);
  EXPECT_EQ(core->session()->captureDevicePosition(), media::CaptureDevicePosition::Front);
}

}  // namespace
