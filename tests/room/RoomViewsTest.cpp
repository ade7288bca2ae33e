/*
 * Tests the live room's status bar, its end-of-live panel and its toolbar image defaults on a
 * simulated screen and clock that RoomTestEnvironment provides. The tests build views, drive them
 * with connection states, touches or advanced time, and read back labels, frames and alpha values.
 * Status-bar tests share one key window holding a bar at a fixed frame, so connection text, the
 * stopwatch and label widths are seen as they would be on screen. End-panel tests cover data
 * delivery, the strip of figure cells, layout scaled to the screen, the points tip, the return
 * ripple and whole-window reference renderings.
 */
#include <gtest/gtest.h>

#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "room/ZunoLiveStateView.h"
#include "room/ZunoStopwatch.h"
#include "room/ZunoStringCommonMethod.h"
#include "room_panels/ZunoLiveEndView.h"
#include "room_panels/ZunoLiveViewDefaults.h"
#include "tests/room/RoomTestEnvironment.h"

namespace {

// Counts of 10000 and up become tens of thousands to one decimal: 15300 / 10000 = 1.53 shows as
// 1.5万, and 123456 shows as 12.3万. A leading space, trailing text and exponent form are accepted,
// so 1.5e4 is 15000 and shows as 1.5万. Negatives, hex, infinities, NaN, 1e99, text and the empty
// string come back unchanged.
TEST(CountTextTest, LargeCountsBecomeTensOfThousands) {
  struct Case {
    const char* count;
    const char* text;
  };
  const Case cases[] = {
      {"9999", "9999"}, {"10000", "1.0万"},   {"15300", "1.5万"},       {"123456", "12.3万"},
      {"0", "0"},       {"-20000", "-20000"}, {"abc", "abc"},           {"", ""},
      {"inf", "inf"},   {"nan", "nan"},       {"INFINITY", "INFINITY"}, {"0x2710", "0x2710"},
      {"1e99", "1e99"}, {" 12000", "1.2万"},  {"20000人", "2.0万"},     {"1.5e4", "1.5万"},
  };
  // The streamed count names the failing case.
  for (const auto& c : cases)
    EXPECT_EQ(ZunoStringCommonMethod::unifiedUnitWithString(c.count), c.text) << c.count;
}

// Index 5 of both toolbar image lists is the more button. Its images change only with the screen's
// orientation.
TEST(LiveViewDefaultsTest, TheMoreButtonFollowsTheScreenNotTheBroadcast) {
  RoomTestEnvironment env({375, 667});
  EXPECT_EQ(ZunoLiveViewDefaults::toolBarImageNormalType().at(5), "live_more_normal_portrait");
  EXPECT_EQ(ZunoLiveViewDefaults::toolBarImageSelectType().at(5), "live_more_portrait");
  // The static configure swaps the screen to landscape while env is still alive, so the same lists
  // are read again under landscape bounds.
  RoomTestEnvironment::configure({667, 375});
  EXPECT_EQ(ZunoLiveViewDefaults::toolBarImageNormalType().at(5), "live_more_normal_landscape");
  EXPECT_EQ(ZunoLiveViewDefaults::toolBarImageSelectType().at(5), "live_more_landscape");
  // The torch row is reversed: lit when not selected.
  EXPECT_EQ(ZunoLiveViewDefaults::moreOptionImageNormalType().at(2), "live_flashLight_selected");
  EXPECT_EQ(ZunoLiveViewDefaults::moreOptionImageSelectType().at(2), "live_flashLight_normal");
  // The end bar's three titles, in this order.
  EXPECT_EQ(ZunoLiveViewDefaults::liveEndBarType(),
            (std::vector<std::string>{"观看人数峰值", "增加粉丝", "获得积分"}));
}

// Each test gets a visible key window that spans the main screen, with a fresh bar 285 points wide
// laid out in it. env_ is declared first, so it is built before SetUp runs and outlives the window
// and the bar at teardown.
class StateViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_shared<ui::Window>(ui::Screen::main().bounds());
    window_->makeKeyAndVisible();
    bar_ = ZunoLiveStateView::make();
    bar_->setFrame({45, 20, 285, 23});
    window_->addSubview(bar_);
    // Laying out here sets the labels' frames before any test reads them.
    window_->layoutIfNeeded();
  }
  RoomTestEnvironment env_;
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<ZunoLiveStateView> bar_;
};

// A new bar shows state 0's text, a zero time and a zero viewer count.
TEST_F(StateViewTest, StartsUnconnectedAtZero) {
  EXPECT_EQ(bar_->connectStateLbl()->text(), "没有连接");
  EXPECT_EQ(bar_->timeLbl()->text(), "00:00:00");
  EXPECT_EQ(bar_->watchLbl()->text(), "0人");
  EXPECT_EQ(bar_->livePlayTime(), "00:00:00");
}

// Each update posts its text to the main queue, so advance(0) runs that turn before the label is
// read. States outside 1 to 3, such as 7, fall back to the same text and image as 0.
TEST_F(StateViewTest, EachPushStateShowsItsTextOnTheNextTurnOfTheMainQueue) {
  struct Case {
    uint64_t state;
    const char* text;
    const char* image;
  };
  const Case cases[] = {{1, "连接中..", "live_orange"},
                        {2, "正在直播", "live_green"},
                        {3, "连接断开", "live_red"},
                        {0, "没有连接", "live_default"},
                        {7, "没有连接", "live_default"}};
  for (const auto& c : cases) {
    bar_->updateConnectState(c.state);
    env_.advance(0);
    EXPECT_EQ(bar_->connectStateLbl()->text(), c.text) << c.state;
    EXPECT_STREQ(ZunoLiveStateView::connectImageName(c.state), c.image);
  }
  // No advance follows this call, so the label still shows state 0's text from the last case,
  // which shows the text does not change during the call.
  bar_->updateConnectState(1);
  EXPECT_EQ(bar_->connectStateLbl()->text(), "没有连接") << "changed inside the call";
}

// The 30 s before the first push state do not count. After that, 5 s live + 60 s disconnected + 10
// s live = 75 s = 00:01:15, so state 3 does not pause the stopwatch.
TEST_F(StateViewTest, TheStopwatchCountsFromTheFirstPushingStateThroughDisconnections) {
  env_.advance(30);
  EXPECT_EQ(bar_->livePlayTime(), "00:00:00") << "never pushed yet";
  bar_->updateConnectState(2);
  env_.advance(5);
  bar_->updateConnectState(3);
  env_.advance(60);
  bar_->updateConnectState(2);
  env_.advance(10);
  EXPECT_EQ(bar_->livePlayTime(), "00:01:15");
  EXPECT_EQ(bar_->timeLbl()->text(), "00:01:15");
}

// 25 * 3600 + 61 s is 25 h 1 min 1 s. Hours go on past 24 and widen past two digits, as 100:00:00
// shows.
TEST_F(StateViewTest, HoursDoNotWrapAtADay) {
  bar_->updateConnectState(2);
  env_.advance(25 * 3600 + 61);
  EXPECT_EQ(bar_->livePlayTime(), "25:01:01");
  EXPECT_EQ(ZunoStopwatch::format(100 * 3600.0), "100:00:00");
}

// Ticking follows whether the bar is in a window. Off window, the label stays unrefreshed while
// elapsed time still reaches 3 s. After stopTimer, neither re-adding the bar nor pushing again
// restarts the tick.
TEST_F(StateViewTest, TheTimerRunsOnlyInAWindowAndStopsForGoodAtTeardown) {
  bar_->updateConnectState(2);
  env_.advance(0);
  EXPECT_TRUE(bar_->stopwatch().ticking());
  bar_->removeFromSuperview();
  EXPECT_FALSE(bar_->stopwatch().ticking());
  env_.advance(3);
  EXPECT_EQ(bar_->timeLbl()->text(), "00:00:00") << "not refreshed off screen";
  EXPECT_EQ(bar_->livePlayTime(), "00:00:03") << "but still counting";
  window_->addSubview(bar_);
  EXPECT_TRUE(bar_->stopwatch().ticking());
  bar_->stopTimer();
  EXPECT_FALSE(bar_->stopwatch().ticking());
  window_->addSubview(bar_);
  bar_->updateConnectState(2);
  env_.advance(1);
  EXPECT_FALSE(bar_->stopwatch().ticking());
}

// Every state and every count the rooms give the bar is read whole in its third, on the
// narrowest bar a phone room lays out (portrait on a 320 pt screen) and on the usual ones: the
// largest count the comment connection can carry, 2147483647, is "214748.4万人".
TEST_F(StateViewTest, EveryStateAndCountIsReadWholeInItsThird) {
  // 214748.4万人 is 2147483647 / 10000 = 214748.3647 shown to one decimal.
  const char* viewers[] = {"0人", "9999人", "1.5万人", "9999.9万人", "214748.4万人"};
  bar_->updateConnectState(2);
  // 100 hours give the widest time text, 100:00:00, for every width checked.
  env_.advance(100 * 3600);
  // 285 is SetUp's width; 230 and 367 are the narrower and wider bars.
  for (double width : {230.0, 285.0, 367.0}) {
    SCOPED_TRACE(width);
    bar_->setFrame({45, 20, width, 23});
    window_->layoutIfNeeded();
    for (const char* text : viewers) {
      bar_->setWatchState(text);
      EXPECT_EQ(bar_->watchLbl()->text(), text);
      EXPECT_TRUE(bar_->watchLbl()->drawsWholeText()) << text;
    }
    for (uint64_t state : {1, 2, 3, 0}) {
      bar_->updateConnectState(state);
      env_.advance(0);
      EXPECT_TRUE(bar_->connectStateLbl()->drawsWholeText()) << bar_->connectStateLbl()->text();
    }
    EXPECT_EQ(bar_->timeLbl()->text(), "100:00:00");
    EXPECT_TRUE(bar_->timeLbl()->drawsWholeText());
    // Each text stays inside its own third.
    for (const auto& label : {bar_->connectStateLbl(), bar_->timeLbl(), bar_->watchLbl()}) {
      // Each label's bounds, converted into bar coordinates, must lie within 0 to width. The 1e-9
      // absorbs floating-point error.
      const gfx::Rect inBar = label->convertRectTo(label->bounds(), bar_.get());
      EXPECT_GE(inBar.x(), 0);
      EXPECT_LE(inBar.maxX(), width + 1e-9);
    }
  }
}

// Builds end figures in field order: time text, viewer text, fans, points.
ZunoEndFigures figures(const char* time, const char* viewer, int64_t fans, int64_t rcost) {
  return ZunoEndFigures{time, viewer, fans, rcost};
}

// Tags 610, 611 and 612 read the viewer, fans and points figures. A fresh panel shows zeros and
// 00:00:00. A second delivery with the same time and viewers leaves those as they were, while fans
// and points take the new values.
TEST(EndViewTest, TheSecondDeliveryChangesOnlyFansAndPoints) {
  RoomTestEnvironment env;
  auto panel = ZunoLiveEndView::make(true);
  EXPECT_EQ(panel->timeLbl()->text(), "00:00:00");
  EXPECT_EQ(panel->figureText(610), "0");
  panel->updateEndLiveData(figures("01:02:03", "1.5万", 0, 0));
  EXPECT_EQ(panel->timeLbl()->text(), "01:02:03");
  EXPECT_EQ(panel->figureText(610), "1.5万");
  EXPECT_EQ(panel->figureText(611), "0");
  EXPECT_EQ(panel->figureText(612), "0");
  panel->updateEndLiveData(figures("01:02:03", "1.5万", 12, 300));
  EXPECT_EQ(panel->timeLbl()->text(), "01:02:03");
  EXPECT_EQ(panel->figureText(610), "1.5万");
  EXPECT_EQ(panel->figureText(611), "12");
  EXPECT_EQ(panel->figureText(612), "300");
}

// The centre strip holds one cell per stripCells entry, in order. Each cell has two subviews, the
// second a button titled with the figure's title, and tag 610 + i reads that cell's text.
TEST(EndViewTest, EachStripFigureGetsACellWithItsTitleAndText) {
  RoomTestEnvironment env;
  auto panel = ZunoLiveEndView::make(true);
  const ZunoEndFigures shown = figures("01:02:03", "1.5万", 12, 300);
  panel->updateEndLiveData(shown);
  const auto cells = shown.stripCells();
  const auto& strip = panel->centerView()->subviews();
  ASSERT_EQ(strip.size(), cells.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    SCOPED_TRACE(cells[i].title);
    EXPECT_EQ(panel->figureText(610 + static_cast<int64_t>(i)), cells[i].text);
    ASSERT_EQ(strip[i]->subviews().size(), 2u);
    auto button = std::dynamic_pointer_cast<ui::Button>(strip[i]->subviews()[1]);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->currentTitle(), cells[i].title);
  }
}

// 375×667 gives the portrait base. 414×736 scales the gap by 1472/1334, e.g. 56 * 1472 / 1334 ≈
// 61.79. Landscape 667×375 uses 28, 110 and 44, and 736×414 scales the gap by 828/750 and the
// inset by 1472/1334. Button height does not scale.
TEST(EndViewTest, LayoutFollowsTheScreen) {
  struct Case {
    gfx::Size screen;
    double gap;
    double inset;
    double height;
  };
  const Case cases[] = {{{375, 667}, 56, 15, 54},
                        {{414, 736}, 56 * 1472.0 / 1334, 15, 54},
                        {{667, 375}, 28, 110, 44},
                        {{736, 414}, 28 * 828.0 / 750, 110 * 1472.0 / 1334, 44}};
  for (const auto& c : cases) {
    RoomTestEnvironment env(c.screen);
    EXPECT_NEAR(ZunoLiveEndView::captionGap(c.screen), c.gap, 1e-9);
    EXPECT_NEAR(ZunoLiveEndView::backButtonInset(c.screen), c.inset, 1e-9);
    EXPECT_DOUBLE_EQ(ZunoLiveEndView::backButtonHeight(c.screen), c.height);
    auto panel = ZunoLiveEndView::make();
    panel->setFrame({{0, 0}, c.screen});
    panel->layoutIfNeeded();
    const auto strip = panel->centerView()->frame();
    // In both orientations the strip is as wide as the screen's shorter side.
    EXPECT_DOUBLE_EQ(strip.size.width, std::min(c.screen.width, c.screen.height));
    // The gap runs from 20 points below the time caption's top to the strip's top.
    EXPECT_NEAR(strip.origin.y - (panel->timeTextLbl()->frame().origin.y + 20), c.gap, 1e-9);
    const auto back = panel->backBtn()->frame();
    EXPECT_NEAR(back.origin.x, c.inset, 1e-9);
    EXPECT_DOUBLE_EQ(back.size.height, c.height);
    // The back button's bottom sits 20 points above the screen's bottom.
    EXPECT_DOUBLE_EQ(back.origin.y + back.size.height, c.screen.height - 20);
  }
}

// The tip starts hidden and is fully shown 0.3 s after the first tap. A second tap, this time
// calling the handler directly, leaves it shown rather than hiding it.
TEST(EndViewTest, ThePointsTipShowsOnceAndStays) {
  RoomTestEnvironment env;
  auto panel = ZunoLiveEndView::make(true);
  EXPECT_EQ(panel->tipLbl()->alpha(), 0);
  panel->integralBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  env.advance(0.3);
  EXPECT_EQ(panel->tipLbl()->alpha(), 1);
  EXPECT_EQ(panel->lineView()->alpha(), 1);
  panel->integralBtnClick();
  env.advance(1);
  EXPECT_EQ(panel->tipLbl()->alpha(), 1);
}

// The tap disables the back button at once, so the second press is ignored. At 0.2 s nothing has
// happened yet. By 0.4 s the panel is gone, the callback has run exactly once and the button takes
// touches again.
TEST(EndViewTest, ReturnRipplesThenRemovesThePanelAndCallsBackOnce) {
  RoomTestEnvironment env;
  auto host = ui::View::make({0, 0, 375, 667});
  auto panel = ZunoLiveEndView::make(true);
  host->addSubview(panel);
  int calls = 0;
  panel->setEndLiveCallbackBlock([&] { ++calls; });
  panel->backBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  EXPECT_FALSE(panel->backBtn()->isUserInteractionEnabled());
  panel->backBtnClick();  // a second press during the ripple does nothing
  env.advance(0.2);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(panel->superview());
  env.advance(0.2);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(panel->superview());
  EXPECT_TRUE(panel->backBtn()->isUserInteractionEnabled());
}

// The return ripple grows from where the finger lifted, wherever on the button that is.
TEST(EndViewTest, TheReturnRippleGrowsFromTheTouch) {
  RoomTestEnvironment env;
  auto window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
  window->makeKeyAndVisible();
  auto panel = ZunoLiveEndView::make(true);
  panel->setFrame(window->bounds());
  window->addSubview(panel);
  window->layoutIfNeeded();
  auto button = panel->backBtn();
  const gfx::Size size = button->bounds().size;
  for (const gfx::Point point :
       {gfx::Point{20, 10}, gfx::Point{size.width - 30, size.height - 5}}) {
    // The first pass removes the panel, so it is put back before the second touch.
    if (!panel->superview())
      window->addSubview(panel);
    // The points are in button coordinates; the window needs them in its own coordinates to
    // hit-test the touch.
    const gfx::Point inWindow = button->convertPointTo(point, window.get());
    const size_t before = button->subviews().size();
    window->sendTouch(ui::TouchPhase::Began, inWindow);
    window->sendTouch(ui::TouchPhase::Ended, inWindow);
    ASSERT_EQ(button->subviews().size(), before + 1) << "the ripple";
    const auto ripple = button->subviews().back();
    // The newest button subview is the ripple, centred on the touch point in button coordinates.
    EXPECT_NEAR(ripple->center().x, point.x, 1e-6);
    EXPECT_NEAR(ripple->center().y, point.y, 1e-6);
    env.advance(0.4);
    EXPECT_FALSE(panel->superview());
  }
  window->setHidden(true);
}

// Fills the panel with figures and shows the tip, then waits 0.5 s, past the 0.3 s the tip takes
// to show. It then compares the whole window with the reference image.
void renderEndPanel(gfx::Size screen, bool vertical, const std::string& reference) {
  RoomTestEnvironment env(screen);
  auto window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
  window->makeKeyAndVisible();
  auto panel = ZunoLiveEndView::make(vertical);
  panel->setFrame(window->bounds());
  window->addSubview(panel);
  panel->updateEndLiveData(figures("01:02:03", "1.5万", 12, 300));
  panel->integralBtnClick();
  env.advance(0.5);
  EXPECT_TRUE(matchesReference(*window, reference));
}

// Portrait builds the panel with vertical set.
TEST(EndViewTest, RendersInPortrait) {
  renderEndPanel({375, 667}, true, "tests/room/reference/end_panel_portrait.png");
}

// Landscape builds the panel with vertical cleared.
TEST(EndViewTest, RendersInLandscape) {
  renderEndPanel({667, 375}, false, "tests/room/reference/end_panel_landscape.png");
}

}  // namespace
