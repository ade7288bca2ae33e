// The landscape room's tool bar and the panels it opens, driven with touches on the window as an
// anchor would, on the manual clock against the simulated site.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "danmaku/ZunoLiveDanmakuViewController.h"
#include "model/ZunoLiveConfig.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/KeyboardFrameObserver.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "room_panels/ZunoKeywordViewCell.h"
#include "support/MissingPictures.h"
#include "tab_panel/ZunoLiveRankPage.h"
#include "tests/room/LandscapeRoomFixture.h"
#include "tests/room/RoomTestEnvironment.h"
#include "tests/room/SliderNotches.h"

namespace {

using namespace landscapetest;

// The bar test walks tags from kTopic to kMore by steps of one, so it relies on these six tags
// being consecutive integers with topic lowest and more highest.
constexpr int64_t kTopic = ZunoLiveToolBarView::kTopicTag;
constexpr int64_t kBeauty = ZunoLiveToolBarView::kBeautyTag;
constexpr int64_t kDanmu = ZunoLiveToolBarView::kDanmuTag;
constexpr int64_t kMusic = ZunoLiveToolBarView::kMusicTag;
constexpr int64_t kKeyword = ZunoLiveToolBarView::kKeywordTag;
constexpr int64_t kMore = ZunoLiveToolBarView::kMoreTag;

// Far from every bar, panel and the watermark: the middle-left of the picture.
constexpr gfx::Point kOpenSpace{120, 300};

// Builds on LandscapeRoomTest, whose window_, room_, clock_ and site_ these helpers use. Input
// goes through the window, so hit-testing and the room's gesture recognisers see real touches
// rather than direct method calls.
class LandscapePanelsTest : public LandscapeRoomTest {
 protected:
  // Began and Ended land at the same point with no clock advance between them, so anything that
  // waits on held time does not fire.
  void tap(gfx::Point point) {
    window_->sendTouch(ui::TouchPhase::Began, point);
    window_->sendTouch(ui::TouchPhase::Ended, point);
  }
  // Layout runs first so the frame is current; the view's centre is then converted into window
  // coordinates. A null view fails the ASSERT, which only returns from this helper: the calling
  // test goes on.
  void tap(const std::shared_ptr<ui::View>& view) {
    ASSERT_TRUE(view);
    window_->layoutIfNeeded();
    tap(view->convertPointTo(view->bounds().center(), window_.get()));
  }
  // A finger put down at `from` and moved to `to` in steps of at most 4 points; `beforeLift`
  // runs once it has arrived, before it is lifted.
  void drag(gfx::Point from, gfx::Point to, const std::function<void()>& beforeLift = {}) {
    window_->sendTouch(ui::TouchPhase::Began, from);
    // One move per 4 points of straight-line distance, rounded up, and at least one. From
    // (100,200) to (300,200) the distance is 200, giving 50 moves; a zero-length drag still sends
    // one move.
    const int steps =
        std::max(1, static_cast<int>(std::ceil(std::hypot(to.x - from.x, to.y - from.y) / 4)));
    for (int i = 1; i <= steps; ++i) {
      // Each move is 16 ms apart on the manual clock, so recognisers see a finger speed of roughly
      // 4 points a frame.
      clock_.advance(0.016);
      // Point i lies i/steps of the way along the line, and the last move (i == steps) lands
      // exactly on `to`.
      window_->sendTouch(ui::TouchPhase::Moved, {from.x + (to.x - from.x) * i / steps,
                                                 from.y + (to.y - from.y) * i / steps});
    }
    // Runs while the finger is still down, so it can read a recogniser's Changed state and
    // translation before Ended resets them.
    if (beforeLift)
      beforeLift();
    window_->sendTouch(ui::TouchPhase::Ended, to);
  }
  std::shared_ptr<ui::Button> toolButton(int64_t tag) { return room_->horiBarView()->button(tag); }
  void tapTool(int64_t tag) { tap(toolButton(tag)); }
  // A missing fan counts as hidden here and as shown in barsShown. The two are not opposites: a
  // visible bar with a hidden fan makes both false.
  bool barsHidden() {
    auto fan = room_->moreView();
    return room_->horiBarView()->isHidden() && (!fan || fan->isHidden());
  }
  bool barsShown() {
    auto fan = room_->moreView();
    return !room_->horiBarView()->isHidden() && (!fan || !fan->isHidden());
  }
  static bool statusBarHidden() { return ui::Application::shared().isStatusBarHidden(); }
  // The room as an anchor sees it, against a kept picture.
  void expectPicture(const std::string& name) {
    // The live camera view is hidden and a fixed colour painted behind it so the comparison does
    // not depend on camera frames. Both changes stay on the room afterwards.
    room_->liveCore()->view()->setHidden(true);
    room_->view()->setBackgroundColor(gfx::Color::rgb(40, 60, 80));
    EXPECT_TRUE(matchesReference(*window_, "tests/room/reference/" + name));
  }
  // A topic chosen with the picker's hot list and the picker closed again.
  void chooseTopic(const std::string& topic) {
    // Calls the room's selection method directly instead of going through the picker's rows, then
    // asserts the watermark view exists.
    room_->topicDidSelected(topic);
    ASSERT_TRUE(room_->waterMarkView());
  }
  gfx::Point onScreen(gfx::Point videoPoint) {
    // Turns a point in the picture's coordinates into screen points by dividing by the watermark
    // scale. With sx = 860/667, picture x 430 comes back as screen x 333.5.
    const auto scale = room_->watermarkScale();
    return {videoPoint.x / scale.sx, videoPoint.y / scale.sy};
  }
  size_t panRecognizers() {
    // Counts only pan recognisers on the room's own view. The tests compare counts before and
    // after a change, not absolute numbers.
    size_t count = 0;
    for (const auto& recognizer : room_->view()->gestureRecognizers())
      if (std::dynamic_pointer_cast<ui::PanGestureRecognizer>(recognizer))
        ++count;
    return count;
  }
};

TEST_F(LandscapePanelsTest, ToolBarRunsDownTheRightEdgeWithSixButtons) {
  open();
  auto bar = room_->horiBarView();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->className(), "ZunoLiveToolBarView");
  EXPECT_EQ(bar->superview(), room_->view());
  // In a 667 × 375 landscape screen the bar is 56 wide, flush with the right edge, and runs from y
  // 15 to the bottom: 360 points, the height of six 60-point buttons.
  EXPECT_EQ(bar->frame(), (gfx::Rect{667 - 56, 15, 56, 375 - 15}));
  for (int64_t tag = kTopic; tag <= kMore; ++tag) {
    auto button = std::dynamic_pointer_cast<ui::Button>(bar->viewWithTag(tag));
    ASSERT_TRUE(button) << tag;
    // Each tag's button must exist and be about 60 tall; the trace shows which tag failed.
    EXPECT_NEAR(button->frame().height(), 60, 0.01) << tag;
  }
  // Above everything but the unlock button.
  const auto& subviews = room_->view()->subviews();
  ASSERT_GE(subviews.size(), 2u);
  // The bar is the second-highest subview and the unlock button the highest, so only the unlock
  // button can cover the bar.
  EXPECT_EQ(subviews[subviews.size() - 2], bar);
  EXPECT_EQ(subviews.back(), room_->screenLockBtn());
}

TEST_F(LandscapePanelsTest, EachToolOpensItsPanelAndTheUsualGestureClosesIt) {
  open();
  struct Case {
    int64_t tag;
    std::function<bool()> isOpen;
    bool hidesStatusBar;
  };
  // Each case pairs a tool with how to tell its panel is open and whether it hides the status bar.
  // More is left out: its fan behaves differently and has tests of its own.
  const Case cases[] = {
      {kTopic, [&] { return room_->topicView() != nullptr; }, false},
      {kBeauty, [&] { return room_->beautySettingView()->superview() != nullptr; }, false},
      {kDanmu, [&] { return room_->danmuSettingView()->superview() != nullptr; }, true},
      {kMusic, [&] { return room_->musicPlayer()->superview() != nullptr; }, false},
      {kKeyword, [&] { return room_->keywordView() != nullptr; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    // The status bar is shown again before each case, so every expectation about it belongs to
    // that one panel.
    ui::Application::shared().setStatusBarHidden(false);
    tapTool(c.tag);
    clock_.advance(0.5);
    EXPECT_TRUE(c.isOpen());
    EXPECT_TRUE(barsHidden());
    EXPECT_EQ(statusBarHidden(), c.hidesStatusBar);
    // A tap beside the panel closes it: the panel's clear part or the invisible catcher.
    tap(kOpenSpace);
    clock_.advance(0.5);
    EXPECT_FALSE(c.isOpen());
    EXPECT_TRUE(barsShown());
    EXPECT_FALSE(statusBarHidden());
    // The close button used as a tap catcher must be hidden again after every panel, whichever
    // panel showed it.
    EXPECT_TRUE(room_->closeDanmuSettingBtn()->isHidden());
  }
  // Checked after all five panels: the keyword and topic panels bring an input bar, and none may
  // stay behind.
  EXPECT_FALSE(room_->searchBar()) << "the input bar leaves with its panel";
}

TEST_F(LandscapePanelsTest, AnOpenFanHidesWithTheToolBarAndASwipeClosesThePanel) {
  open();
  tapTool(kMore);
  clock_.advance(0.3);
  auto fan = room_->moreView();
  ASSERT_TRUE(fan);
  // The keyword panel is opened while the fan is out, to see that the fan hides together with the
  // tool bar.
  tapTool(kKeyword);
  clock_.advance(0.3);
  ASSERT_TRUE(room_->keywordView());
  EXPECT_TRUE(fan->isHidden());
  // A swipe to the right over the clear part, as an anchor pushes the panel away.
  drag({100, 200}, {300, 200});
  clock_.advance(0.5);
  EXPECT_FALSE(room_->keywordView());
  // The same fan object comes back visible, not a newly built one.
  EXPECT_EQ(room_->moreView(), fan);
  EXPECT_FALSE(fan->isHidden());
  EXPECT_TRUE(barsShown());
}

TEST_F(LandscapePanelsTest, TheTopicButtonTakesTheFirstRunGuideAway) {
  // The flag starts false, the guide appears on opening, and the flag turns true. The second room
  // then shows no guide.
  ZunoLiveConfig::sharedConfig().setIsFirstTopic(false);
  open();
  ASSERT_TRUE(room_->optionGuideView());
  EXPECT_TRUE(ZunoLiveConfig::sharedConfig().isFirstTopic()) << "shown once per installation";
  tapTool(kTopic);
  EXPECT_FALSE(room_->optionGuideView());

  // The next broadcast shows no guide.
  room_->removeBaseNotifications();
  // The first room's notifications are removed and its view taken out before open() is called
  // again, so only one room hears notifications.
  room_->view()->removeFromSuperview();
  open();
  EXPECT_FALSE(room_->optionGuideView());
}

TEST_F(LandscapePanelsTest, TheFirstRunGuideShowsItsPictureBesideTheTopicButton) {
  ZunoLiveConfig::sharedConfig().setIsFirstTopic(false);
  ZunoLiveConfig::sharedConfig().setFirstHorizontalLive(true);
  open();
  auto guide = room_->optionGuideView();
  ASSERT_TRUE(guide);
  ASSERT_TRUE(guide->image()) << "a guide with nothing to see";
  window_->layoutIfNeeded();
  const gfx::Rect frame = guide->frame();
  // The guide is exactly its picture's size. Its right edge sits 5 points left of the bar, and its
  // vertical middle 2 points above the topic button's centre, converted into the room view's
  // coordinates.
  EXPECT_EQ(frame.size, guide->image()->size());
  EXPECT_GT(frame.size.width, 40);
  const gfx::Rect bar = room_->horiBarView()->frame();
  EXPECT_NEAR(frame.maxX(), bar.x() - 5, 1e-9);
  auto topic = toolButton(kTopic);
  const gfx::Point centre = topic->convertPointTo(topic->bounds().center(), room_->view().get());
  EXPECT_NEAR(frame.midY(), centre.y - 2, 1e-9);
  // With the tab panel's gesture hint, once the panel has its room.
  ASSERT_TRUE(site_.waitFor([&] { return room_->tabVC()->guideImageView() != nullptr; }));
  expectPicture("landscape_first_run.png");
}

TEST_F(LandscapePanelsTest, AGuideWithoutItsPictureLeavesTheFlagForTheNextRoom) {
  ZunoLiveConfig::sharedConfig().setIsFirstTopic(false);
  {
    // Within this scope picture lookups fail. The room must ask for the guide picture, show no
    // guide and leave the flag false. The next room, opened outside the scope, then shows the
    // guide and sets the flag.
    testsupport::ScopedMissingPictures missing;
    open();
    EXPECT_TRUE(missing.asked("live_topicTip_landscape"));
    EXPECT_FALSE(room_->optionGuideView());
    EXPECT_FALSE(ZunoLiveConfig::sharedConfig().isFirstTopic());
    room_->removeBaseNotifications();
    room_->view()->removeFromSuperview();
  }
  open();
  ASSERT_TRUE(room_->optionGuideView());
  EXPECT_TRUE(ZunoLiveConfig::sharedConfig().isFirstTopic());
}

TEST_F(LandscapePanelsTest, TheFanOpensAndClosesAndMoreWaitsForItsFade) {
  open();
  auto more = toolButton(kMore);
  tapTool(kMore);
  auto fan = room_->moreView();
  ASSERT_TRUE(fan);
  EXPECT_FALSE(more->isEnabled());
  // The fan's right edge is 5 points from the screen edge, and it is 250 × 40, centred vertically
  // on the more button. A corner radius of 20, half its height, gives rounded ends.
  EXPECT_EQ(fan->frame(),
            (gfx::Rect{667 - 5 - 250,
                       more->convertPointTo(more->bounds().center(), room_->view().get()).y - 20,
                       250, 40}));
  EXPECT_DOUBLE_EQ(fan->cornerRadius(), 20);
  // Just below the tool bar, so the bar's "more" button lies over the fan's spacer.
  const auto& subviews = room_->view()->subviews();
  // The fan sits directly beneath the bar in z-order, so the bar's more button takes taps over the
  // fan's spacer.
  const auto at = std::find(subviews.begin(), subviews.end(), fan);
  ASSERT_NE(at, subviews.end());
  EXPECT_EQ(*(at + 1), room_->horiBarView());
  // More is disabled for the 0.3 s fade, so this tap is ignored and the fan stays open.
  tapTool(kMore);  // disabled while fading in: nothing happens
  EXPECT_TRUE(room_->moreView());
  clock_.advance(0.3);
  EXPECT_TRUE(more->isEnabled());
  // Closing fades as well: more is disabled until the fan has gone.
  tapTool(kMore);
  EXPECT_FALSE(more->isEnabled());
  clock_.advance(0.3);
  EXPECT_FALSE(room_->moreView());
  EXPECT_TRUE(more->isEnabled());

  // A tap on the picture closes an open fan and deselects "more".
  tapTool(kMore);
  clock_.advance(0.3);
  ASSERT_TRUE(room_->moreView());
  EXPECT_TRUE(more->isSelected());
  tap(kOpenSpace);
  clock_.advance(0.3);
  EXPECT_FALSE(room_->moreView());
  EXPECT_FALSE(more->isSelected());
  EXPECT_FALSE(room_->focusBox()->isHidden()) << "the camera focuses there as well";
}

TEST_F(LandscapePanelsTest, LockingFromTheFanHidesItAndUnlockingClearsTheLockSwitch) {
  open();
  tapTool(kMore);
  clock_.advance(0.3);
  auto fan = room_->moreView();
  ASSERT_TRUE(fan);
  // The lock switch records itself in the shared bar state and hides both the bar and the fan at
  // once.
  tap(fan->button(ZunoLiveMoreOptionView::kLockTag));
  EXPECT_TRUE(ZunoLiveMoreOptionView::barStateHas(ZunoLiveMoreOptionView::kLockTag));
  EXPECT_TRUE(room_->horiBarView()->isHidden());
  EXPECT_TRUE(fan->isHidden());
  // After a second the unlock button has faded, so the following tap on the picture shows it
  // again.
  clock_.advance(1.0);
  tap(kOpenSpace);  // shows the unlock button
  ASSERT_FALSE(room_->screenLockBtn()->isHidden());
  tap(room_->screenLockBtn());
  EXPECT_FALSE(room_->horiBarView()->isHidden());
  EXPECT_FALSE(fan->isHidden());
  // Unlocking shows the bar and fan, deselects the lock switch and removes it from the stored bar
  // state.
  EXPECT_FALSE(fan->button(ZunoLiveMoreOptionView::kLockTag)->isSelected());
  EXPECT_FALSE(ZunoLiveMoreOptionView::barStateHas(ZunoLiveMoreOptionView::kLockTag));
}

TEST_F(LandscapePanelsTest, ARestoredLockOnlyTogglesTheUnlockButtonUntilUnlocked) {
  // A stored bar-state list is put in before the room opens. The status change and a zero-length
  // clock advance are what bring the stored lock into effect.
  ZunoLiveConfig::sharedConfig().setBarStateArray(base::Value::array({149, 150}));
  open();
  room_->LiveConnectionStatusChanged(2);
  clock_.advance(0);  // the lock is queued on the main queue
  EXPECT_TRUE(room_->horiBarView()->isHidden());
  EXPECT_TRUE(room_->closeLiveBtn()->isHidden());
  EXPECT_TRUE(room_->stateView()->isHidden());
  clock_.advance(1.0);
  EXPECT_TRUE(room_->screenLockBtn()->isHidden()) << "faded out";
  // The focus box is hidden by hand so that a refocus on the next tap would show.
  room_->focusBox()->setHidden(true);
  tap(kOpenSpace);
  // While locked, each tap on the picture only toggles the unlock button: on, off, then on again
  // before it is tapped.
  EXPECT_FALSE(room_->screenLockBtn()->isHidden());
  EXPECT_TRUE(room_->focusBox()->isHidden()) << "no refocus while locked";
  tap(kOpenSpace);
  EXPECT_TRUE(room_->screenLockBtn()->isHidden());
  tap(kOpenSpace);
  tap(room_->screenLockBtn());
  EXPECT_TRUE(barsShown());
  EXPECT_FALSE(room_->closeLiveBtn()->isHidden());
  // Unlocked without a fan: the stored list loses 149 only, so a reconnect does not lock again.
  const base::Value stored = ZunoLiveConfig::sharedConfig().barStateArray();
  ASSERT_TRUE(stored.isArray());
  ASSERT_EQ(stored.arrayItems().size(), 1u);
  EXPECT_EQ(stored.arrayItems()[0].intValue(), 150);
}

TEST_F(LandscapePanelsTest, ClosingTheBeautyPanelSelectsBeautyOnlyWhileTheFilterIsOn) {
  open();
  auto video = ZunoLiveVideoCore::sharedinstance();
  // The sequence true, false, true checks both directions of the change against one panel that is
  // opened again each time.
  for (const bool filterOn : {true, false, true}) {
    SCOPED_TRACE(filterOn);
    video->setBeautyFace(filterOn);
    tapTool(kBeauty);
    clock_.advance(0.5);
    ASSERT_TRUE(room_->beautySettingView()->superview());
    EXPECT_FALSE(room_->closeDanmuSettingBtn()->isHidden());
    // The beauty panel reuses the comment-settings close button as its catcher; the tap falls at
    // (100,100) inside it.
    tap(room_->closeDanmuSettingBtn()->convertPointTo({100, 100}, window_.get()));
    clock_.advance(0.5);
    EXPECT_EQ(toolButton(kBeauty)->isSelected(), filterOn);
  }
}

// Every notch of the mouse wheel over a slider of the setting panels shows, the beauty slider
// standing upright included: a whole beauty step a notch (its panel snaps to steps), a fraction
// that moves the thumb on the comment sliders; what moved is applied and shown at once.
TEST_F(LandscapePanelsTest, EveryWheelNotchMovesASliderOfTheSettingPanelsVisibly) {
  // The stored beauty number starts at 0, and the last line expects it still 0 once every slider
  // has been moved by the notches.
  ZunoLiveConfig::sharedConfig().setBeautyNum(0);
  open();
  // Each row names a slider, the tool that opens its panel, its step (1 for beauty, which snaps to
  // whole steps, 0 for the comment sliders) and how to read the label that shows its value.
  const slidernotches::PanelSlider sliders[] = {
      {"beauty", kBeauty, 1, [&] { return room_->beautySettingView()->beautySlider(); },
       [&] { return room_->beautySettingView()->beautyLevelLabel()->text(); }},
      {"comment size", kDanmu, 0, [&] { return room_->danmuSettingView()->danmuSizeSlider(); },
       [&] { return room_->danmuSettingView()->danmuSizeLabel()->text(); }},
      {"comment opacity", kDanmu, 0, [&] { return room_->danmuSettingView()->danmuAlphaSlider(); },
       [&] { return room_->danmuSettingView()->danmuAlphaLabel()->text(); }},
      {"comment speed", kDanmu, 0, [&] { return room_->danmuSettingView()->danmuSpeedSlider(); },
       [&] { return room_->danmuSettingView()->danmuSpeedLabel()->text(); }},
  };
  // Each slider's panel is opened, worked through notch by notch and closed with a tap beside it.
  // The bars must be back before the next slider.
  for (const auto& c : sliders) {
    SCOPED_TRACE(c.name);
    tapTool(c.tool);
    clock_.advance(0.5);
    slidernotches::expectEveryNotchShows(*window_, c.slider(), c.step, c.shown);
    tap(kOpenSpace);
    clock_.advance(0.5);
    ASSERT_TRUE(barsShown());
  }
  EXPECT_EQ(ZunoLiveConfig::sharedConfig().beautyNum(), 0.0);
}

TEST_F(LandscapePanelsTest, TheTabPanelFadesTheToolBarAndTheFanAndTheStatusBar) {
  open();
  tapTool(kMore);
  clock_.advance(0.3);
  // The tab panel fades the bar and fan to alpha 0 instead of hiding them, and hides the status
  // bar; hiding it restores all three.
  room_->tabVC()->showActivityView();
  clock_.advance(0.5);
  EXPECT_DOUBLE_EQ(room_->horiBarView()->alpha(), 0);
  EXPECT_DOUBLE_EQ(room_->moreView()->alpha(), 0);
  EXPECT_TRUE(statusBarHidden());
  room_->tabVC()->hiddenActivityView();
  clock_.advance(0.5);
  EXPECT_DOUBLE_EQ(room_->horiBarView()->alpha(), 1);
  EXPECT_DOUBLE_EQ(room_->moreView()->alpha(), 1);
  EXPECT_FALSE(statusBarHidden());
}

TEST_F(LandscapePanelsTest, MusicPanelReportsItsOpening) {
  open();
  tapTool(kMusic);
  size_t reports = 0;
  // Reports are counted by searching for the music event name in each record still waiting to be
  // sent. Exactly one must come from one tap.
  for (const auto& record : ZunoReportDelay::sharedReport()->sendingReports())
    if (record.find(ZunoHLiveViewController::kStartMusicEvent) != std::string::npos)
      ++reports;
  EXPECT_EQ(reports, 1u);
  clock_.advance(0.3);
  // The dismiss call is made directly, as the music player would make it, and the bars must
  // return.
  room_->musicPlayerViewDismiss();
  clock_.advance(0.3);
  EXPECT_FALSE(room_->musicPlayer()->superview());
  EXPECT_TRUE(barsShown());
}

// ---- the topic watermark --------------------------------------------------------------------

TEST_F(LandscapePanelsTest, WatermarkSitsInThePictureByTheSizeTheStreamStartedWith) {
  open();
  ASSERT_EQ(room_->startedVideoSize(), (gfx::Size{860, 480}));
  // The scene changed in the settings after the start: the picture is still 860 × 480.
  ZunoLiveConfig::sharedConfig().setClearType(201);
  chooseTopic("聊天");
  auto mark = room_->waterMarkView();
  EXPECT_EQ(ZunoLiveVideoCore::sharedinstance()->waterMarkView(), mark);
  EXPECT_NEAR(mark->frame().height(), 39.68, 1e-9);
  EXPECT_NEAR(mark->frame().y(), 115.2, 1e-9);
  // 333.5 × 860 / 667 is 430, half of 860: the mark is centred across the picture. The corner
  // radius is half its height, with clipping on.
  EXPECT_NEAR(mark->center().x, 333.5 * 860 / 667, 1e-9);
  EXPECT_NEAR(mark->cornerRadius(), 39.68 / 2, 1e-9);
  EXPECT_TRUE(mark->clipsToBounds());

  // A topic wider than the picture is held to its width, the close mark still inside.
  chooseTopic(std::string(300, 'W') + "😀");
  mark = room_->waterMarkView();
  EXPECT_NEAR(mark->frame().width(), 860, 1e-9);
  EXPECT_LE(mark->closeImageView()->frame().maxX(), mark->frame().width() + 1e-9);
}

TEST_F(LandscapePanelsTest, EachTopicReplacesTheDragRecogniser) {
  open();
  const size_t before = panRecognizers();
  // Three topics in a row add only one pan recogniser, so each new topic takes away the previous
  // one's.
  chooseTopic("唱歌");
  chooseTopic("聊天");
  chooseTopic("游戏");
  EXPECT_EQ(panRecognizers(), before + 1);
  EXPECT_EQ(room_->waterMarkView()->topicStr(), "游戏");
}

TEST_F(LandscapePanelsTest, DraggingHoldsTheWatermarkBelowTheCloseButtonAndLeftOfTheToolBar) {
  open();
  chooseTopic("聊天");
  auto mark = room_->waterMarkView();
  const auto scale = room_->watermarkScale();
  // Half the mark's width and height converted into screen points. Each clamp below is the edge
  // minus or plus these halves.
  const double hw = mark->frame().width() / 2 / scale.sx;
  const double hh = mark->frame().height() / 2 / scale.sy;
  const double closeBottom = room_->closeLiveBtn()->frame().maxY();

  struct Case {
    const char* what;
    gfx::Point to;
    gfx::Point expected;  // screen points
  };
  const gfx::Point start = onScreen(mark->center());
  // Each drag starts where the last one left the mark. Top clamps y to the close button's bottom
  // plus hh. Right clamps x to 667 − 56 − hw, left of the bar. Bottom clamps y to 375 − hh, and
  // left clamps x to hw.
  const Case cases[] = {
      {"top edge", {start.x, 0}, {start.x, closeBottom + hh}},
      {"right edge", {667, closeBottom + hh}, {667 - hw - 56, closeBottom + hh}},
      {"bottom edge", {667 - hw - 56, 375}, {667 - hw - 56, 375 - hh}},
      {"left edge", {0, 375 - hh}, {hw, 375 - hh}},
  };
  gfx::Point from = start;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Moved in steps that stay on the watermark, as a finger that holds it does.
    drag(from, c.to);
    // Expected points are in screen points and multiplied by the scale to compare with the mark's
    // centre in picture coordinates.
    EXPECT_NEAR(mark->center().x, c.expected.x * scale.sx, 1e-6);
    EXPECT_NEAR(mark->center().y, c.expected.y * scale.sy, 1e-6);
    from = onScreen(mark->center());
  }
}

TEST_F(LandscapePanelsTest, ADragThatStartsBesideTheWatermarkLeavesIt) {
  open();
  chooseTopic("聊天");
  auto mark = room_->waterMarkView();
  const gfx::Point before = mark->center();
  // The drag reaches the room: its drag recogniser follows the finger, and leaves the mark.
  ui::GestureState held = ui::GestureState::Possible;
  gfx::Point travel;
  // The finger goes down beside the mark at (150,300) and moves to (300,200). The room's
  // recogniser must report Changed with a translation of (150, −100) while the finger is down, and
  // the mark must not move.
  drag({150, 300}, {300, 200}, [&] {
    held = room_->pan()->state();
    travel = room_->pan()->translationInView(room_->view().get());
  });
  EXPECT_EQ(held, ui::GestureState::Changed) << "the drag reached the room";
  EXPECT_EQ(travel, (gfx::Point{150, -100}));
  EXPECT_EQ(mark->center(), before);
}

TEST_F(LandscapePanelsTest, TapsOnTheWatermarkReopenThePickerOrRemoveIt) {
  open();
  chooseTopic("聊天");
  // A topic is stored first so that clearing it by the close mark shows up as the empty string.
  // value_or("?") tells a cleared topic apart from none at all.
  ZunoLiveConfig::sharedConfig().setCurrentLiveTopic(std::string("聊天"));
  auto mark = room_->waterMarkView();
  const gfx::Rect f = mark->frame();
  // The body: the picker opens, the camera does not refocus.
  tap(onScreen({f.x() + 10, f.midY()}));
  EXPECT_TRUE(room_->topicView());
  EXPECT_TRUE(room_->focusBox()->isHidden());
  tap(kOpenSpace);
  clock_.advance(0.5);
  ASSERT_FALSE(room_->topicView());

  // The close mark: off the stream, the topic reset, the drag recogniser gone.
  const size_t pans = panRecognizers();
  const gfx::Point close = onScreen({f.maxX() - 5, f.midY()});
  tap(close);
  EXPECT_FALSE(ZunoLiveVideoCore::sharedinstance()->waterMarkView());
  EXPECT_EQ(ZunoLiveConfig::sharedConfig().currentLiveTopic().value_or("?"), "");
  // Removing the mark also removes its pan recogniser, one fewer than before, and opens no picker.
  EXPECT_EQ(panRecognizers(), pans - 1);
  EXPECT_FALSE(room_->topicView());
  // The next tap there focuses the camera.
  tap(close);
  EXPECT_FALSE(room_->focusBox()->isHidden());
}

TEST_F(LandscapePanelsTest, ATapOverTheWatermarkBesideAnOpenPanelOnlyClosesIt) {
  open();
  chooseTopic("聊天");
  auto mark = room_->waterMarkView();
  const gfx::Rect f = mark->frame();
  const gfx::Point body = onScreen({f.x() + 10, f.midY()});
  const gfx::Point closeMark = onScreen({f.maxX() - 5, f.midY()});
  // For three panels, taps on both the mark's body and its close mark only close the open panel.
  // No picker opens, and the same mark stays on the stream.
  for (int64_t tool : {kTopic, kKeyword, kMusic}) {
    for (gfx::Point at : {body, closeMark}) {
      SCOPED_TRACE(std::to_string(tool) + (at == body ? " body" : " close mark"));
      tapTool(tool);
      clock_.advance(0.3);
      ASSERT_TRUE(barsHidden());
      tap(at);
      clock_.advance(0.5);
      EXPECT_FALSE(room_->topicView()) << "no picker opens behind the closing panel";
      EXPECT_FALSE(room_->keywordView());
      EXPECT_FALSE(room_->musicPlayer()->superview());
      EXPECT_TRUE(ZunoLiveVideoCore::sharedinstance()->waterMarkView() == mark);
      EXPECT_TRUE(barsShown());
    }
  }
}

// ---- typing in the input bar ----------------------------------------------------------------

TEST_F(LandscapePanelsTest, AKeywordTypedInTheInputBarIsAddedOnTheSite) {
  {
    // The site's keyword list is seeded under its mutex, and the lock is released before the room
    // opens and asks for it.
    std::lock_guard lock(site_.state().mutex());
    site_.state().shieldKeywords[SiteState::kDemoRoomId] = {"旧词"};
  }
  open();
  tapTool(kKeyword);
  clock_.advance(0.3);
  auto panel = room_->keywordView();
  ASSERT_TRUE(panel);
  ASSERT_TRUE(site_.waitFor([&] { return panel->keywordArray().size() == 1; }));
  auto bar = room_->searchBar();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->placeHolder(), ZunoLiveSearchBarView::kKeywordPlaceholder);
  // 375 is the screen's height, so the input bar is parked just out of sight. With a 216-point
  // keyboard it rises to 375 − 216 − 44 = 115.
  EXPECT_EQ(bar->frame(), (gfx::Rect{0, 375, 667, 44})) << "waits just below the screen";

  tap(panel->inputButton());
  clock_.advance(0.3);
  ASSERT_TRUE(ui::Keyboard::shared().isVisible());
  EXPECT_TRUE(bar->searchField()->isFirstResponder());
  EXPECT_DOUBLE_EQ(panel->contentView()->alpha(), 0);
  EXPECT_EQ(bar->frame(), (gfx::Rect{0, 375 - 216 - 44, 667, 44})) << "rides on the keyboard";

  // Typed text and Return add the keyword on the site. The panel shows it first, while the site's
  // list has it appended after the old one.
  window_->sendText("广告");
  window_->sendReturn();
  ASSERT_TRUE(site_.waitFor([&] { return panel->keywordArray().size() == 2; }));
  EXPECT_EQ(panel->keywordArray().front(), "广告");
  {
    std::lock_guard lock(site_.state().mutex());
    EXPECT_EQ(site_.state().shieldKeywords[SiteState::kDemoRoomId],
              (std::vector<std::string>{"旧词", "广告"}));
  }
  // After the add, the keyboard goes, the field empties and the bar parks below the screen again,
  // but the panel stays open.
  clock_.advance(0.3);
  EXPECT_FALSE(ui::Keyboard::shared().isVisible());
  EXPECT_EQ(bar->searchField()->text(), "");
  EXPECT_EQ(bar->frame().y(), 375) << "back below the screen";
  EXPECT_DOUBLE_EQ(panel->contentView()->alpha(), 1);
  EXPECT_TRUE(room_->keywordView()) << "the panel stays open";
}

TEST_F(LandscapePanelsTest, TheRoomHearsTheKeyboardOnlyWhileItLives) {
  auto& keyboard = ui::KeyboardFrameObserver::defaultManager();
  // The room registers one keyboard observer while open. The clock is advanced after the room is
  // released so that a removal run later on the clock is still counted.
  const size_t before = keyboard.observerCount();
  open();
  EXPECT_EQ(keyboard.observerCount(), before + 1);
  room_->removeBaseNotifications();
  room_->view()->removeFromSuperview();
  room_.reset();
  clock_.advance(1);
  EXPECT_EQ(keyboard.observerCount(), before);
}

TEST_F(LandscapePanelsTest, ACustomTopicTypedInTheInputBarGoesOnTheStream) {
  open();
  tapTool(kTopic);
  clock_.advance(0.3);
  auto picker = room_->topicView();
  ASSERT_TRUE(picker);
  EXPECT_EQ(room_->searchBar()->placeHolder(), ZunoLiveSearchBarView::kTopicPlaceholder);
  // No custom topic stored yet: its row starts the typing.
  tap(picker->selectBtn());
  clock_.advance(0.3);
  ASSERT_TRUE(room_->searchBar()->searchField()->isFirstResponder());
  window_->sendText("我的话题");
  window_->sendReturn();
  clock_.advance(0.3);
  auto mark = room_->waterMarkView();
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->topicStr(), "我的话题");
  EXPECT_EQ(ZunoLiveVideoCore::sharedinstance()->waterMarkView(), mark);
  // Return puts the typed topic on the stream, stores it as the custom topic and closes the
  // keyboard.
  EXPECT_EQ(ZunoLiveConfig::sharedConfig().userCustomTopic().value_or(""), "我的话题");
  EXPECT_FALSE(ui::Keyboard::shared().isVisible());

  // Typing again starts from the stored topic.
  tap(picker->inputView());
  clock_.advance(0.3);
  EXPECT_EQ(room_->searchBar()->searchField()->text(), "我的话题");
  tap(kOpenSpace);  // ends the typing first
  clock_.advance(0.3);
  EXPECT_TRUE(room_->topicView());
  tap(kOpenSpace);  // then closes the picker
  clock_.advance(0.5);
  EXPECT_FALSE(room_->topicView());
  EXPECT_TRUE(barsShown());
}

}  // namespace

namespace {

// ---- pictures -------------------------------------------------------------------------------

class LandscapePanelPicturesTest : public LandscapePanelsTest {
 protected:
  void SetUp() override {
    LandscapePanelsTest::SetUp();
    // The first-run flag is set true so the topic guide stays out of the pictures.
    ZunoLiveConfig::sharedConfig().setIsFirstTopic(true);
    // Two copies of one tone file, under different titles, make a temporary music library for the
    // music panel's picture.
    for (const char* title : {"晚风", "小城故事"})
      std::filesystem::copy_file(testsupport::sourceDir() / "tests/room/tone.wav",
                                 music_.path() / (std::string(title) + ".wav"));
    media::MusicLibrary::setLibraryDirectory(music_.path());
    // The lock is held until SetUp returns. The three topics and two keywords match the counts the
    // picture cases wait for.
    std::lock_guard lock(site_.state().mutex());
    site_.state().topics = {"唱歌", "聊天", "游戏"};
    site_.state().shieldKeywords[SiteState::kDemoRoomId] = {"广告", "刷屏"};
  }
  void TearDown() override {
    LandscapePanelsTest::TearDown();
    // The library directory is reset after the base teardown, so later tests do not see the
    // temporary folder.
    media::MusicLibrary::setLibraryDirectory({});
  }
  // The tab panel slid in and its title `index` tapped.
  void showTabPage(size_t index) {
    // The panel swipes in only once the site has given the tab panel its room. The title at
    // `index` is then tapped and a second allowed for the page to settle.
    ASSERT_TRUE(site_.waitFor([&] { return room_->tabVC()->room() != nullptr; }));
    room_->tabVC()->onSwipe(ui::SwipeDirectionLeft);
    clock_.advance(0.3);
    window_->layoutIfNeeded();
    ASSERT_GT(room_->tabVC()->tabVCs().size(), index);
    tap(room_->tabVC()->topBar()->titleButtonArray()[index]);
    clock_.advance(1);
    window_->layoutIfNeeded();
  }
  testsupport::TempDir music_;
};

TEST_F(LandscapePanelPicturesTest, EachPanelOpenInTheRoomMatchesItsPicture) {
  open();
  tellPushing();
  struct Case {
    const char* picture;
    std::function<void()> openPanel;
    std::function<void()> closePanel = nullptr;
  };
  // The tab panel at ranking page `index`, once the page has its rows.
  auto rankingPage = [&](const char* picture, size_t index) -> Case {
    return {picture,
            [&, index] {
              showTabPage(index);
              auto page =
                  std::dynamic_pointer_cast<ZunoLiveRankPage>(room_->tabVC()->tabVCs()[index]);
              ASSERT_TRUE(page);
              ASSERT_TRUE(site_.waitFor([&] { return page->tableView()->numberOfRows(0) > 0; }));
            },
            [&] { room_->tabVC()->onSwipe(ui::SwipeDirectionRight); }};
  };
  const Case cases[] = {
      {"landscape_fan.png", [&] { tapTool(kMore); }},
      {"landscape_topics.png",
       [&] {
         tapTool(kTopic);
         ASSERT_TRUE(site_.waitFor([&] { return room_->topicView()->topicArray().size() == 3; }));
       }},
      {"landscape_keywords.png",
       [&] {
         tapTool(kKeyword);
         ASSERT_TRUE(
             site_.waitFor([&] { return room_->keywordView()->keywordArray().size() == 2; }));
       }},
      {"landscape_keyword_typing.png",
       [&] {
         tapTool(kKeyword);
         clock_.advance(0.3);
         tap(room_->keywordView()->inputButton());
         window_->sendText("剧透");
       }},
      {"landscape_beauty.png", [&] { tapTool(kBeauty); }},
      {"landscape_danmu.png", [&] { tapTool(kDanmu); }},
      {"landscape_music.png", [&] { tapTool(kMusic); }},
      {"landscape_tab.png",
       [&] {
         ASSERT_TRUE(site_.waitFor([&] { return room_->tabVC()->room() != nullptr; }));
         room_->tabVC()->onSwipe(ui::SwipeDirectionLeft);
         // The interaction page shows the room's recent comments once they have arrived.
         auto page = std::dynamic_pointer_cast<ZunoLiveDanmakuViewController>(
             room_->tabVC()->tabVCs().front());
         ASSERT_TRUE(page);
         ASSERT_TRUE(site_.waitFor([&] { return !page->danmakuArray().empty(); }));
       },
       [&] { room_->tabVC()->onSwipe(ui::SwipeDirectionRight); }},
      // The ranking pages: an operation ranking, the seven-day and the fan-medal ranking.
      rankingPage("landscape_tab_weekly.png", 1),
      rankingPage("landscape_tab_seven_day.png", 3),
      rankingPage("landscape_tab_fans.png", 4),
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    // Each case opens its panel, waits half a second for animations, then compares the window with
    // the kept picture.
    c.openPanel();
    clock_.advance(0.5);
    expectPicture(c.picture);
    // Closed the way an anchor closes it (typing first ends, then the panel goes).
    if (c.closePanel) {
      c.closePanel();
      clock_.advance(0.5);
    }
    for (int i = 0; i < 2 && !barsShown(); ++i) {
      tap(kOpenSpace);
      clock_.advance(0.5);
    }
    if (room_->moreView()) {
      tapTool(kMore);
      clock_.advance(0.5);
    }
    // Every case must leave the bars shown and no fan, so the next picture starts from the same
    // room.
    ASSERT_TRUE(barsShown());
    ASSERT_FALSE(room_->moreView());
  }
}

}  // namespace
