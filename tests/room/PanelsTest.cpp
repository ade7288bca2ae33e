/*
 * Tests the room's setting panels. They cover the comment-setting panel sliding in and out of a
 * host view, and its sliders and switch writing the shared danmaku config and their percentage
 * labels. They check how out-of-range stored values land in the sliders, and the keyword cell's
 * delete callback and height. Each test builds a RoomTestEnvironment first, and its advance steps
 * the panels' animations forward.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "broadcast/ZunoLiveCore.h"
#include "model/ZunoPlayerCommonDanmakuConfig.h"
#include "platform/base/NotificationCenter.h"
#include "room/ZunoVertDanmuSettingView.h"
#include "room_panels/ZunoKeywordViewCell.h"
#include "room_panels/ZunoPlayerComponent.h"
#include "tests/room/RoomTestEnvironment.h"

namespace {

// Shorthand for the process-wide config: the panel reads it when made, and its slider and switch
// actions write it.
ZunoPlayerCommonDanmakuConfig& danmaku() {
  return ZunoPlayerCommonDanmakuConfig::sharedConfig();
}

TEST(PlayerComponentTest, ABottomPanelRisesAndLeavesFadingThenDetaches) {
  RoomTestEnvironment env;
  auto host = ui::View::make({0, 0, 375, 667});
  auto panel = ZunoVertDanmuSettingView::make();
  EXPECT_FALSE(panel->isShow());
  panel->showFromView(host, 1.0, true);
  EXPECT_EQ(panel->superview(), host);
  EXPECT_TRUE(panel->inAnimate());
  // Half a second finishes the rise, leaving the 202-high panel flush with the bottom of the
  // 667-high host: 667 - 202 = 465.
  env.advance(0.5);
  EXPECT_FALSE(panel->inAnimate());
  EXPECT_EQ(panel->frame(), (gfx::Rect{0, 465, 375, 202}));
  EXPECT_DOUBLE_EQ(panel->progress(), 1.0);
  panel->showFromView(host, 1.0, true);  // already shown: nothing visible changes
  env.advance(0);
  EXPECT_EQ(panel->frame(), (gfx::Rect{0, 465, 375, 202}));
  // Leaving takes more than 0.25 s and at most 0.5 s; the panel detaches with its alpha left at
  // 0.6, which the next show sets back to 1.
  panel->removeFromViewWithProgress(1.0, true);
  env.advance(0.25);
  EXPECT_TRUE(panel->superview());
  env.advance(0.25);
  EXPECT_FALSE(panel->superview());
  EXPECT_DOUBLE_EQ(panel->alpha(), 0.6);
  EXPECT_TRUE(panel->isShow()) << "stays set after the first show";
  panel->removeFromViewWithProgress(1.0, true);  // detached: only the progress resets
  EXPECT_DOUBLE_EQ(panel->progress(), 0.0);
  panel->showFromView(host, 1.0, true);
  EXPECT_DOUBLE_EQ(panel->alpha(), 1.0);
  // 869 is 667 + 202: a fresh show starts the panel one panel-height below the host, with zero
  // height, before it rises.
  EXPECT_EQ(panel->presentationFrame(), (gfx::Rect{0, 869, 375, 0})) << "starts hidden again";
}

TEST(DanmuSettingTest, DefaultsShowAsPercentagesWithTheSwitchOn) {
  RoomTestEnvironment env;
  auto panel = ZunoVertDanmuSettingView::make();
  EXPECT_TRUE(panel->hideSwitch()->isOn());
  EXPECT_EQ(panel->danmuSizeLabel()->text(), "100%");
  EXPECT_EQ(panel->danmuAlphaLabel()->text(), "80%");
  EXPECT_EQ(panel->danmuSpeedLabel()->text(), "100%");
}

TEST(DanmuSettingTest, SlidersWriteTheirMappedValuesAndLabels) {
  RoomTestEnvironment env;
  auto panel = ZunoVertDanmuSettingView::make();
  struct Case {
    std::shared_ptr<ui::Slider> slider;
    std::shared_ptr<ui::Label> label;
    double value;
    const char* text;
    // Config getter the case checks, so one loop covers all three sliders.
    double (ZunoPlayerCommonDanmakuConfig::*stored)() const;
    double expected;
  };
  // The speed slider maps inversely onto the stored value: 50% stores 15 and 150% stores 5. Size
  // and alpha store the slider value itself.
  const Case cases[] = {
      {panel->danmuSizeSlider(), panel->danmuSizeLabel(), 2.0, "200%",
       &ZunoPlayerCommonDanmakuConfig::danmakuFontSize, 2.0},
      {panel->danmuSizeSlider(), panel->danmuSizeLabel(), 0.5, "50%",
       &ZunoPlayerCommonDanmakuConfig::danmakuFontSize, 0.5},
      {panel->danmuAlphaSlider(), panel->danmuAlphaLabel(), 0.0, "0%",
       &ZunoPlayerCommonDanmakuConfig::danmakuAlpha, 0.0},
      {panel->danmuSpeedSlider(), panel->danmuSpeedLabel(), 0.5, "50%",
       &ZunoPlayerCommonDanmakuConfig::danmakuSpeed, 15.0},
      {panel->danmuSpeedSlider(), panel->danmuSpeedLabel(), 1.5, "150%",
       &ZunoPlayerCommonDanmakuConfig::danmakuSpeed, 5.0},
  };
  for (const auto& c : cases) {
    c.slider->setValue(c.value);
    // The value-changed event runs the panel's handler, as a user drag would; the label and config
    // are checked only after it.
    c.slider->sendActionsForControlEvents(ui::ControlEventValueChanged);
    EXPECT_EQ(c.label->text(), c.text);
    EXPECT_DOUBLE_EQ((danmaku().*c.stored)(), c.expected) << c.text;
  }
}

TEST(DanmuSettingTest, TheSwitchHidesCommentsAndTellsTheOverlay) {
  RoomTestEnvironment env;
  auto panel = ZunoVertDanmuSettingView::make();
  int posts = 0;
  auto& center = base::NotificationCenter::defaultCenter();
  base::ObserverToken token(center,
                            center.addObserver(&posts, ZunoLiveHideDanmuNotification, nullptr,
                                               [&](const base::Notification&) { ++posts; }));
  // The switch reads as showing comments: turning it off sets hideDanmaku. Each change posts
  // ZunoLiveHideDanmuNotification, hence the two posts counted below.
  panel->hideSwitch()->setOn(false);
  panel->hideSwitch()->sendActionsForControlEvents(ui::ControlEventValueChanged);
  EXPECT_TRUE(danmaku().hideDanmaku());
  panel->hideSwitch()->setOn(true);
  panel->hideSwitch()->sendActionsForControlEvents(ui::ControlEventValueChanged);
  EXPECT_FALSE(danmaku().hideDanmaku());
  EXPECT_EQ(posts, 2);
}

TEST(DanmuSettingTest, StoredValuesAreClampedIntoTheSliders) {
  struct Case {
    double size, alpha, speed;
    const char *sizeText, *alphaText, *speedText;
  };
  // Sizes clamp to 50%..200% and alphas to 0%..100%, and a NaN or infinite value shows the
  // default. Speeds map inversely, so 100 shows the slowest (50%) and 1.0 the fastest (150%). A
  // zero, negative or NaN speed shows the default 100%.
  const Case cases[] = {
      {5.0, -1.0, 100.0, "200%", "0%", "50%"},     {0.1, 3.0, 1.0, "50%", "100%", "150%"},
      {NAN, INFINITY, 0.0, "100%", "80%", "100%"}, {1.0, 0.5, -3.0, "100%", "50%", "100%"},
      {1.0, 0.5, NAN, "100%", "50%", "100%"},
  };
  for (const auto& c : cases) {
    // Each case gets its own environment before its values are written, so the panel made below
    // reads only that case's stored values.
    RoomTestEnvironment env;
    danmaku().setDanmakuFontSize(c.size);
    danmaku().setDanmakuAlpha(c.alpha);
    danmaku().setDanmakuSpeed(c.speed);
    auto panel = ZunoVertDanmuSettingView::make();
    EXPECT_EQ(panel->danmuSizeLabel()->text(), c.sizeText) << c.size;
    EXPECT_EQ(panel->danmuAlphaLabel()->text(), c.alphaText) << c.alpha;
    EXPECT_EQ(panel->danmuSpeedLabel()->text(), c.speedText) << c.speed;
    // Whatever is stored, the speed slider never sits below its 0.5 minimum.
    EXPECT_GE(panel->danmuSpeedSlider()->value(), 0.5);
  }
}

TEST(DanmuSettingTest, ASmallScreenDefaultsToTheFasterSpeed) {
  RoomTestEnvironment env({320, 480});
  // A longer side of 480 points gives a default speed of 125% instead of 100%.
  ZunoPlayerCommonDanmakuConfig::setScreenLongerSideSource([] { return 480.0; });
  auto panel = ZunoVertDanmuSettingView::make();
  EXPECT_EQ(panel->danmuSpeedLabel()->text(), "125%");
  // The source is process-wide, so it is cleared for the tests that follow.
  ZunoPlayerCommonDanmakuConfig::setScreenLongerSideSource(nullptr);
}

TEST(KeywordCellTest, DeleteReportsTheKeywordShownNow) {
  RoomTestEnvironment env;
  auto cell = ZunoKeywordViewCell::make();
  EXPECT_EQ(cell->reuseIdentifier(), "REUSE_KEYWORD_CELL");
  cell->updateCellContent("first");
  // With no block set, a delete tap is simply ignored.
  cell->deleteBtnClick();  // no block: nothing happens
  std::vector<std::string> deleted;
  cell->setKeywordCellBlock([&](const std::string& keyword) { deleted.push_back(keyword); });
  // The cell is refilled after the block is set; delete reports the keyword shown at the tap, not
  // the one shown earlier.
  cell->updateCellContent("reused");
  cell->deleteBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  EXPECT_EQ(deleted, (std::vector<std::string>{"reused"}));
}

TEST(KeywordCellTest, ALongKeywordMakesTheRowTaller) {
  RoomTestEnvironment env;
  auto cell = ZunoKeywordViewCell::make();
  cell->updateCellContent("短");
  const double one = cell->sizeThatFits({300, 0}).height;
  cell->updateCellContent(std::string(60, 'W'));
  const double several = cell->sizeThatFits({300, 0}).height;
  // Sixty wide characters wrap within 300 points, so the row grows by more than one line of 15
  // points.
  EXPECT_GT(several, one + 15);
  cell->setFrame({0, 0, 300, several});
  cell->layoutIfNeeded();
  // The label sits 10 points from the top and 50 from the left, so its height is the row's height
  // less 10 at the top and 10 at the bottom.
  EXPECT_DOUBLE_EQ(cell->contentLbl()->frame().origin.y, 10);
  EXPECT_DOUBLE_EQ(cell->contentLbl()->frame().origin.x, 50);
  EXPECT_NEAR(cell->contentLbl()->frame().size.height, several - 20, 1e-9);
}

}  // namespace
