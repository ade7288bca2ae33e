/*
 * Tests a countdown capture button and two attestation views. For the button, a manual clock
 * drives its timer. The tests check the title after each tick, when the button is enabled, which
 * colours it shows while running and after it rests, what a restart does, and that the timer dies
 * with the button. For the views, they check which slot tag each photo button reports, the card's
 * layout sizes, and which requirement text the require view shows for each capture index.
 */
#include <gtest/gtest.h>

#include "platform/base/Clock.h"
#include "platform/ui/Screen.h"
#include "user_centre/attestation/ZunoCaptureButton.h"
#include "user_centre/attestation/ZunoUserAttestationCardView.h"
#include "user_centre/attestation/ZunoUserAttestationRequireView.h"

namespace {

// Each test compares the button after its countdown against this title and these colours, so they
// are its resting look.
std::shared_ptr<ZunoCaptureButton> restingButton(double duration, double interval) {
  auto button = ZunoCaptureButton::make({0, 0, 60, 30}, duration, interval);
  button->setTitle("获取");
  button->setTitleColor(gfx::Color::whiteColor());
  button->setBackgroundColor(gfx::Color::rgb(13, 183, 246));
  return button;
}

// The first tick happens inside startRun. For {10, 3} the titles go 7, 4, 1, and then 1 − 3 < 0
// rests the button. For {2.5, 1} a remaining 0.5 still shows "0 s", while a remaining of exactly 0
// or less rests.
TEST(CaptureButtonTest, CountsDownInWholeSecondsAndRestsAtTheEnd) {
  struct Case {
    double duration, interval;
    std::vector<std::string> titles;  // the title at the start and after each tick
  };
  const std::vector<Case> cases = {
      {60, 1, {"59 s", "58 s"}},
      {10, 3, {"7 s", "4 s", "1 s", "获取"}},
      {2.5, 1, {"1 s", "0 s", "获取"}},  // a fraction shows its whole seconds
      {3, 0, {"2 s", "1 s", "获取"}},    // an interval of 0 ticks every second
      {0, 1, {"获取"}},                  // nothing to count: rests at once
  };
  for (const auto& c : cases) {
    base::ScopedManualClock clock;
    auto button = restingButton(c.duration, c.interval);
    button->startRun();
    // This mirrors the case where an interval of 0 ticks once per second, so the clock moves by 1
    // each step.
    double step = c.interval > 0 ? c.interval : 1;
    for (size_t i = 0; i < c.titles.size(); ++i) {
      if (i > 0)
        clock.advance(step);
      EXPECT_EQ(button->title().value_or(""), c.titles[i])
          << c.duration << "/" << c.interval << " #" << i;
    }
    // The button is disabled while it counts and is enabled only once it shows the resting title.
    EXPECT_EQ(button->isEnabled(), c.titles.back() == "获取") << c.duration;
  }
}

// The first tick in startRun leaves 59. After 58 more ticks 1 is left, and the next tick reaches
// 0, which ends the countdown.
TEST(CaptureButtonTest, SixtySecondsEndAfterFiftyNineTicks) {
  base::ScopedManualClock clock;
  auto button = restingButton(60, 1);
  button->setRuningTitleColor(gfx::Color::whiteColor(), gfx::Color::rgb(210, 213, 217));
  button->startRun();
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(button->backgroundColor(), gfx::Color::rgb(210, 213, 217));
  clock.advance(58);
  EXPECT_EQ(button->title().value_or(""), "1 s");
  clock.advance(1);
  EXPECT_EQ(button->title().value_or(""), "获取");
  EXPECT_TRUE(button->isEnabled());
  EXPECT_EQ(button->backgroundColor(), gfx::Color::rgb(13, 183, 246));
}

// A countdown no longer than one tick ends in the tick that starts it: the button is at rest
// at once, and so are its colours, running colours or not.
TEST(CaptureButtonTest, ACountdownThatEndsAtItsFirstTickKeepsTheRestingLook) {
  // With interval 3 every one of these durations is at most 3, so the first tick leaves 0 or less.
  for (double duration : {0.0, 0.5, 1.0, 3.0}) {
    SCOPED_TRACE(duration);
    base::ScopedManualClock clock;
    auto button = restingButton(duration, 3);
    button->setRuningTitleColor(gfx::Color::blackColor(), gfx::Color::rgb(210, 213, 217));
    button->startRun();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->title().value_or(""), "获取");
    EXPECT_EQ(button->titleColor(), gfx::Color::whiteColor());
    EXPECT_EQ(button->backgroundColor(), gfx::Color::rgb(13, 183, 246));
  }
}

// After 5 ticks the title reads "4 s". Restarting counts from 10 again, and its own first tick
// gives "9 s". The nullopt title colour leaves the resting title colour in place.
TEST(CaptureButtonTest, ARestartCountsTheFullDurationAndRestoresTheFirstLook) {
  base::ScopedManualClock clock;
  auto button = restingButton(10, 1);
  button->setRuningTitleColor(std::nullopt, gfx::Color::blackColor());
  button->startRun();
  clock.advance(5);
  button->startRun();
  EXPECT_EQ(button->title().value_or(""), "9 s");
  clock.advance(9);
  EXPECT_EQ(button->title().value_or(""), "获取");
  EXPECT_EQ(button->backgroundColor(), gfx::Color::rgb(13, 183, 246));
}

TEST(CaptureButtonTest, AButtonThatGoesAwayStopsItsTimer) {
  base::ScopedManualClock clock;
  // The test keeps only weak references, so it holds neither the button nor its timer alive.
  std::weak_ptr<ZunoCaptureButton> weak;
  std::weak_ptr<base::Timer> timer;
  {
    auto button = restingButton(60, 1);
    button->startRun();
    weak = button;
    timer = button->tickTimer();
    clock.advance(1);
    ASSERT_EQ(button->title().value_or(""), "58 s");
    ASSERT_FALSE(timer.expired());
  }
  EXPECT_TRUE(weak.expired()) << "the timer does not hold the button";
  // A timer left valid would be kept by the run loop and go on ticking for nobody.
  clock.advance(5);
  // Once the button is gone, the timer is dropped by the next clock advance rather than ticking
  // on.
  EXPECT_TRUE(timer.expired());
}

TEST(AttestationViewsTest, PhotoButtonsReportTheirSlotAndTheGridKeepsTheCardShape) {
  auto card =
      ZunoUserAttestationCardView::make({0, 0, 375, ZunoUserAttestationCardView::getViewHeight()});
  std::vector<int64_t> tags;
  card->setSelectButtonAction(
      [&](const std::shared_ptr<ui::Button>&, int64_t tag) { tags.push_back(tag); });
  card->setSelectButtonAction(nullptr);  // keeps the block
  card->frontButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  card->backButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  // The front button reports tag 0 and the back button tag 1, and both still reach the first
  // block.
  EXPECT_EQ(tags, (std::vector<int64_t>{0, 1}));
  card->layoutIfNeeded();
  auto frame = card->frontButton()->frame();
  EXPECT_NEAR(frame.size.width / frame.size.height, 1.7, 0.02);
  // For a width of 375 this gives 2 × (300 / 3.4 + 20) + 37 ≈ 253.5.
  EXPECT_NEAR(ZunoUserAttestationCardView::getViewHeight(), 2 * ((375 - 75) / 3.4 + 20) + 37, 1e-9);
  EXPECT_DOUBLE_EQ(ZunoUserAttestationRequireView::getViewHeight(), 180);
}

TEST(AttestationViewsTest, RequirementTextsByIdTypeAndNoneOutsideTheSix) {
  auto view = ZunoUserAttestationRequireView::make();
  // Before any index is set, the view shows the text for index 0.
  EXPECT_TRUE(view->contentLabel()->text().starts_with("1.需上传本人露脸手持二代身份证"));
  view->setCaptureIndex(5);
  EXPECT_EQ(view->contentLabel()->text(),
            "1.拍照要求同身份证示例\n2.证件必须在有效期内，有效期需在一个月以上");
  // Only indices 0 to 5 map to a text; any other index clears the label.
  for (int64_t index : {-1, 6, 100}) {
    view->setCaptureIndex(index);
    EXPECT_EQ(view->contentLabel()->text(), "") << index;
  }
}

}  // namespace
