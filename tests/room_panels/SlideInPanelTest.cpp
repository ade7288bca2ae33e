/*
 * Drives the slide-in room panels against a 375 by 667 host and the manual clock in PanelTestHome.
 * The tests cover their frames, their show and remove animations, and how the beauty and comment
 * panels read and write the shared config singletons. Time moves only when a test advances
 * home_.clock, so each expectation is checked at a known point in an animation. BeautyPanelTest
 * adds a live video session so the filter state set by the beauty slider can be read back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "broadcast/ZunoLiveCore.h"
#include "broadcast/ZunoLiveVideoCore.h"
#include "model/ZunoLiveConfig.h"
#include "model/ZunoPlayerCommonDanmakuConfig.h"
#include "platform/base/NotificationCenter.h"
#include "platform/media/PreviewTarget.h"
#include "platform/ui/Application.h"
#include "room_panels/ZunoBeautyStep.h"
#include "room_panels/ZunoDanmuSettingValues.h"
#include "room_panels/ZunoHoriBeautySettingView.h"
#include "room_panels/ZunoHoriDanmuSettingView.h"
#include "room_panels/ZunoVertBeautySettingView.h"
#include "tests/room_panels/PanelTestHome.h"

namespace {

class SlideInPanelTest : public ::testing::Test {
 protected:
  PanelTestHome home_;
  std::shared_ptr<ui::View> host_ = ui::View::make({0, 0, 375, 667});
};

// Each panel works out both frames from the host size alone. For the vertical beauty panel, 667 -
// 60 = 607 puts a 60 pt strip on the bottom edge, and its hidden frame sits 60 lower at 727 with
// no height. The side panels sit against the right edge, for example 375 - 223 = 152. A bare
// ZunoPlayerComponent answers zero-width frames at x 0 for both.
TEST_F(SlideInPanelTest, EachPanelSitsAndEntersWhereItsAnswersSay) {
  struct Case {
    std::shared_ptr<ZunoPlayerComponent> panel;
    gfx::Rect hidden;
    gfx::Rect shown;
  } cases[] = {
      {ZunoVertBeautySettingView::make(), {0, 727, 375, 0}, {0, 607, 375, 60}},
      {ZunoHoriBeautySettingView::make(), {375, 0, 0, 667}, {309, 0, 66, 667}},
      {ZunoHoriDanmuSettingView::make(), {375, 0, 0, 667}, {152, 0, 223, 667}},
      {std::make_shared<ZunoPlayerComponent>(), {0, 0, 0, 667}, {0, 0, 0, 667}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.panel->className());
    struct {
      gfx::Rect hidden, shown;
    } frames{c.panel->hiddenFrame(host_->bounds().size), c.panel->shownFrame(host_->bounds().size)};
    EXPECT_NEAR(frames.hidden.x(), c.hidden.x(), 1e-9);
    EXPECT_NEAR(frames.hidden.y(), c.hidden.y(), 1e-9);
    EXPECT_NEAR(frames.hidden.width(), c.hidden.width(), 1e-9);
    EXPECT_NEAR(frames.hidden.height(), c.hidden.height(), 1e-9);
    EXPECT_NEAR(frames.shown.x(), c.shown.x(), 1e-9);
    EXPECT_NEAR(frames.shown.y(), c.shown.y(), 1e-9);
    EXPECT_NEAR(frames.shown.width(), c.shown.width(), 1e-9);
    EXPECT_NEAR(frames.shown.height(), c.shown.height(), 1e-9);
  }
}

// The slide-in ends within 0.5 s of clock time. Removal detaches between 0.49 s and 0.51 s and
// leaves alpha at 0.6, which the next show brings back to 1.0.
TEST_F(SlideInPanelTest, ShowSlidesInAndRemovalFadesOutThenDetaches) {
  auto panel = ZunoVertBeautySettingView::make();
  EXPECT_FALSE(panel->isShow());
  panel->showFromView(host_, 1.0, true);
  EXPECT_TRUE(panel->isShow());
  EXPECT_EQ(panel->superview(), host_);
  EXPECT_TRUE(panel->inAnimate());
  home_.clock.advance(0.5);
  EXPECT_FALSE(panel->inAnimate());
  EXPECT_NEAR(panel->frame().y(), 607, 1e-9);
  EXPECT_DOUBLE_EQ(panel->alpha(), 1.0);

  // Removal resets progress to 0 at once but keeps the panel attached until its fade ends.
  panel->removeFromViewWithProgress(1.0, true);
  EXPECT_DOUBLE_EQ(panel->progress(), 0.0);
  home_.clock.advance(0.49);
  EXPECT_EQ(panel->superview(), host_);
  home_.clock.advance(0.02);
  EXPECT_EQ(panel->superview(), nullptr);
  EXPECT_DOUBLE_EQ(panel->alpha(), 0.6);
  EXPECT_TRUE(panel->isShow()) << "isShow stays once shown";

  // A removal of a detached panel only resets the progress.
  panel->removeFromViewWithProgress(1.0, true);
  EXPECT_EQ(panel->superview(), nullptr);
  EXPECT_DOUBLE_EQ(panel->progress(), 0.0);

  panel->showFromView(host_, 1.0, true);
  home_.clock.advance(0.5);
  EXPECT_DOUBLE_EQ(panel->alpha(), 1.0);
}

// A show 0.2 s into a removal must cancel the pending detach. A full second later the panel is
// still on the host, settled at its shown x of 152.
TEST_F(SlideInPanelTest, ShowingAgainDuringARemovalKeepsThePanelUp) {
  auto panel = ZunoHoriDanmuSettingView::make();
  panel->showFromView(host_, 1.0, true);
  home_.clock.advance(0.5);
  panel->removeFromViewWithProgress(1.0, true);
  home_.clock.advance(0.2);
  panel->showFromView(host_, 1.0, true);
  home_.clock.advance(1.0);
  EXPECT_EQ(panel->superview(), host_);
  EXPECT_FALSE(panel->inAnimate());
  EXPECT_NEAR(panel->frame().x(), 152, 1e-9);
}

// A second show of a settled panel must not restart the slide or add the panel to the host again.
TEST_F(SlideInPanelTest, ShowingAShownPanelChangesNothing) {
  auto panel = ZunoHoriBeautySettingView::make();
  panel->showFromView(host_, 1.0, true);
  home_.clock.advance(0.5);
  const gfx::Rect frame = panel->frame();
  panel->showFromView(host_, 1.0, true);
  home_.clock.advance(0.01);
  EXPECT_EQ(panel->frame(), frame);
  EXPECT_EQ(host_->subviews().size(), 1u);
}

// Stored beauty numbers map to slider steps 0 to 2, and the vertical panel's label shows the same
// digit. Nothing stored gives step 0. 0.7 doubled is 1.4, nearer step 1, yet it still gives step
// 2.
TEST_F(SlideInPanelTest, BeautyPanelsStartAtTheStoredStep) {
  struct Case {
    std::optional<double> stored;
    int step;
  } cases[] = {{std::nullopt, 0}, {0.0, 0}, {0.5, 1}, {1.0, 2}, {0.7, 2}};
  for (const auto& c : cases) {
    if (c.stored)
      ZunoLiveConfig::sharedConfig().setBeautyNum(*c.stored);
    auto vert = ZunoVertBeautySettingView::make();
    auto hori = ZunoHoriBeautySettingView::make();
    EXPECT_EQ(vert->beautySlider()->value(), c.step);
    EXPECT_EQ(vert->beautyLevelLabel()->text(), std::to_string(c.step));
    EXPECT_EQ(hori->beautySlider()->value(), c.step);
  }
}

// A picture target that drops what it is shown: enough for the video core to hold a session.
class NoPreview : public media::PreviewTarget {
 public:
  gfx::Size previewSize() const override { return {375, 667}; }
  void displayFrame(const media::VideoFrame&) override {}
};

// Both beauty panels over a broadcast whose video core holds a portrait session (synthetic
// capture, no push), so the filter they switch through the broadcast's facade is its own.
class BeautyPanelTest : public SlideInPanelTest {
 protected:
  // These settings are made before LiveInit so the session is built without capture devices and as
  // a vertical stream. A failed init stops the test and reports the core's last error.
  void SetUp() override {
    media::LiveSessionOptions kit;
    kit.useCaptureDevices = false;
    ZunoLiveVideoCore::setSessionOptions(kit);
    ZunoLiveVideoCore::setSettingsProvider([] {
      ZunoLiveVideoCore::SettingsInputs in;
      in.isLiveVertical = true;
      return in;
    });
    ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
    ASSERT_TRUE(video_->LiveInit("rtmp://127.0.0.1:1/live/key", std::make_shared<NoPreview>(),
                                 {480, 860}, 15))
        << video_->lastError();
  }
  // Clears the static provider so later tests do not inherit this fixture's vertical settings.
  void TearDown() override {
    video_->LiveRelease();
    ZunoLiveVideoCore::setSettingsProvider(nullptr);
  }
  // This is the process-wide video core, so filter changes the panels make through core_ can be
  // read back from it.
  std::shared_ptr<ZunoLiveVideoCore> video_ = ZunoLiveVideoCore::sharedinstance();
  std::shared_ptr<ZunoLiveCore> core_ = ZunoLiveCore::initCoreWithPlayerDelegate({}, {});
};

TEST_F(BeautyPanelTest, ReleasingTheThumbSnapsSwitchesTheFilterAndStores) {
  struct Case {
    double released;
    int step;
    bool face;
    double level;
  } cases[] = {{1.5, 2, true, 1.0},
               {0.49, 0, false, 0.0},
               {0.5, 1, true, 0.5},
               {2.0, 2, true, 1.0},
               {0.0, 0, false, 0.0}};
  auto vert = ZunoVertBeautySettingView::make(core_);
  auto hori = ZunoHoriBeautySettingView::make(core_);
  for (bool portrait : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(portrait ? "portrait " : "landscape ") + std::to_string(c.released));
      // Start from the other end of the filter, so each case has to switch it.
      video_->setBeautyFace(!c.face);
      // Cases ending at level 1.0 start from 0.0 and all others start from 1.0, so a panel that
      // skipped setBeautyLevel would fail.
      video_->setBeautyLevel(c.level == 1.0 ? 0.0 : 1.0);
      auto slider = portrait ? vert->beautySlider() : hori->beautySlider();
      slider->setValue(c.released);
      if (portrait)
        vert->changeBeautyLevel(*slider);
      else
        hori->changeBeautyLevel(*slider);
      EXPECT_EQ(slider->value(), c.step);
      if (portrait)
        EXPECT_EQ(vert->beautyLevelLabel()->text(), std::to_string(c.step));
      else
        EXPECT_EQ(hori->beautyLevelLabel()->text(), std::to_string(c.step));
      EXPECT_EQ(video_->beautyFace(), c.face);
      EXPECT_DOUBLE_EQ(video_->beautyLevel(), c.level);
      // What the room re-applies once the stream connects.
      EXPECT_DOUBLE_EQ(ZunoLiveConfig::sharedConfig().beautyNum(), c.level);
    }
  }
}

// Made without a core, the panel leaves the filter off at 0.0 but still stores step 2 as 1.0.
TEST_F(BeautyPanelTest, APanelOutsideABroadcastOnlyStoresTheStep) {
  video_->setBeautyFace(false);
  video_->setBeautyLevel(0.0);
  auto vert = ZunoVertBeautySettingView::make();
  vert->beautySlider()->setValue(2);
  vert->changeBeautyLevel(*vert->beautySlider());
  EXPECT_FALSE(video_->beautyFace());
  EXPECT_DOUBLE_EQ(video_->beautyLevel(), 0.0);
  EXPECT_DOUBLE_EQ(ZunoLiveConfig::sharedConfig().beautyNum(), 1.0);
}

TEST_F(SlideInPanelTest, CommentPanelShowsTheStoredSettings) {
  auto& settings = ZunoPlayerCommonDanmakuConfig::sharedConfig();
  settings.setDanmakuFontSize(1.0);
  settings.setDanmakuAlpha(0.804);
  settings.setDanmakuSpeed(6.0);
  settings.setHideDanmaku(false);
  auto panel = ZunoHoriDanmuSettingView::make();
  EXPECT_TRUE(panel->danmuSwitch()->isOn());
  EXPECT_EQ(panel->danmuSizeLabel()->text(), "100%");
  EXPECT_EQ(panel->danmuAlphaLabel()->text(), "80%");
  EXPECT_EQ(panel->danmuSpeedLabel()->text(), "125%");
  EXPECT_DOUBLE_EQ(panel->danmuSpeedSlider()->value(), 1.25);
}

// Zero, negative, infinite and NaN speeds make no usable ratio, so the panel falls back to 1.0 and
// leaves the stored value as it was. NaN needs isnan because it never equals itself.
TEST_F(SlideInPanelTest, MeaninglessStoredSpeedShowsFullSpeedAndWritesNothing) {
  const double stored[] = {0.0, -3.0, std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  auto& settings = ZunoPlayerCommonDanmakuConfig::sharedConfig();
  for (double value : stored) {
    settings.setDanmakuSpeed(value);
    auto panel = ZunoHoriDanmuSettingView::make();
    EXPECT_EQ(panel->danmuSpeedLabel()->text(), "100%");
    EXPECT_DOUBLE_EQ(panel->danmuSpeedSlider()->value(), 1.0);
    const double after = settings.danmakuSpeed();
    EXPECT_TRUE(after == value || (std::isnan(after) && std::isnan(value)));
  }
}

// Moving the speed slider stores 7.5 / value, the inverse of the display rule: 0.5 stores 15.0 and
// 1.5 stores 5.0. Size and alpha store the slider value unchanged.
TEST_F(SlideInPanelTest, CommentControlsWriteTheirSettings) {
  auto& settings = ZunoPlayerCommonDanmakuConfig::sharedConfig();
  auto panel = ZunoHoriDanmuSettingView::make();
  struct Case {
    double value;
    double stored;
    const char* text;
  } speeds[] = {{0.5, 15.0, "50%"}, {1.5, 5.0, "150%"}, {1.0, 7.5, "100%"}};
  for (const auto& c : speeds) {
    panel->danmuSpeedSlider()->setValue(c.value);
    panel->danmuMaxCountChange(*panel->danmuSpeedSlider());
    EXPECT_DOUBLE_EQ(settings.danmakuSpeed(), c.stored);
    EXPECT_EQ(panel->danmuSpeedLabel()->text(), c.text);
  }
  panel->danmuSizeSlider()->setValue(2.0);
  panel->danmuSizeChange(*panel->danmuSizeSlider());
  EXPECT_DOUBLE_EQ(settings.danmakuFontSize(), 2.0);
  panel->danmuAlphaSlider()->setValue(0.25);
  panel->danmuAlphaChange(*panel->danmuAlphaSlider());
  EXPECT_DOUBLE_EQ(settings.danmakuAlpha(), 0.25);
  EXPECT_EQ(panel->danmuAlphaLabel()->text(), "25%");

  // Each switch change posts ZunoLiveHideDanmuNotification, whichever way it goes, so two changes
  // give two posts. The observer is keyed by &posts and removed so it cannot count posts in later
  // tests.
  int posts = 0;
  auto& centre = base::NotificationCenter::defaultCenter();
  centre.addObserver(&posts, ZunoLiveHideDanmuNotification, nullptr,
                     [&posts](const base::Notification&) { ++posts; });
  panel->danmuSwitch()->setOn(false);
  panel->hideDanmu(*panel->danmuSwitch());
  EXPECT_TRUE(settings.hideDanmaku());
  panel->danmuSwitch()->setOn(true);
  panel->hideDanmu(*panel->danmuSwitch());
  EXPECT_FALSE(settings.hideDanmaku());
  EXPECT_EQ(posts, 2);
  centre.removeObserver(&posts);
}

}  // namespace
