/*
 * Tests touch delivery, gesture recognizers and buttons on a 320x480 window holding one
 * RecordingView target at (20, 20) with size 200x200. Each test attaches recognizers or subviews,
 * then feeds touch phases through window->sendTouch by hand or with the tap and drag helpers. Time
 * moves only through clock.advance, so taps, drags and long presses get exact timing. Tests
 * advance the clock between separate gestures, since the double-tap test shows that 0.1 s between
 * taps joins them and 0.5 s does not.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

// Records, in order, which touch callbacks reached this view, so tests can check whether a
// recognizer cancelled the view's touches.
class RecordingView : public View {
 public:
  using View::View;
  std::vector<std::string> events;
  void touchesBegan(const Touches&, const Event&) override { events.push_back("began"); }
  void touchesMoved(const Touches&, const Event&) override { events.push_back("moved"); }
  void touchesEnded(const Touches&, const Event&) override { events.push_back("ended"); }
  void touchesCancelled(const Touches&, const Event&) override { events.push_back("cancelled"); }
};

// Delegate whose two flags tests flip between gestures: receive decides whether the recognizer
// gets a touch, and together decides whether it may recognize alongside another recognizer.
class Filter : public GestureRecognizerDelegate {
 public:
  bool receive = true;
  bool together = false;
  bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) override {
    return receive;
  }
  bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer&,
                                                      GestureRecognizer&) override {
    return together;
  }
};

class GestureTest : public ::testing::Test {
 protected:
  base::ScopedManualClock clock;
  std::shared_ptr<Window> window = std::make_shared<Window>(gfx::Rect{0, 0, 320, 480});
  std::shared_ptr<RecordingView> target =
      std::make_shared<RecordingView>(gfx::Rect{20, 20, 200, 200});

  // The window is shown before touches are sent, and the target is added as its subview so hit
  // testing can find it.
  void SetUp() override {
    window->setHidden(false);
    window->addSubview(target);
  }
  void TearDown() override { window->setHidden(true); }

  // Sends Began at from, then steps Moved events at even fractions of the path, each after
  // stepSeconds. Ended is sent at to with no further clock step. Example: from x 50 to 150 in 5
  // steps gives moves at 70, 90, 110, 130 and 150, 20 points per 0.02 s.
  void drag(gfx::Point from, gfx::Point to, int steps = 5, double stepSeconds = 0.02) {
    window->sendTouch(TouchPhase::Began, from);
    for (int i = 1; i <= steps; ++i) {
      clock.advance(stepSeconds);
      window->sendTouch(TouchPhase::Moved, {from.x + (to.x - from.x) * i / steps,
                                            from.y + (to.y - from.y) * i / steps});
    }
    window->sendTouch(TouchPhase::Ended, to);
  }
  // Began and Ended at one point with no clock step between them.
  void tap(gfx::Point p) {
    window->sendTouch(TouchPhase::Began, p);
    window->sendTouch(TouchPhase::Ended, p);
  }
};

// Window point (40, 45) lies inside the target at (20, 20), giving (20, 25) there. Inside the
// probe at (10, 10) that is (10, 15), the value checked below.
TEST_F(GestureTest, TouchesReachTheHitViewInLocalCoordinates) {
  gfx::Point local;
  struct Probe : RecordingView {
    using RecordingView::RecordingView;
    gfx::Point* out = nullptr;
    void touchesBegan(const Touches& t, const Event& e) override {
      *out = t.front()->locationInView(this);
      RecordingView::touchesBegan(t, e);
    }
  };
  auto probe = std::make_shared<Probe>(gfx::Rect{10, 10, 50, 50});
  probe->out = &local;
  target->addSubview(probe);
  EXPECT_TRUE(window->sendTouch(TouchPhase::Began, {40, 45}));
  window->sendTouch(TouchPhase::Ended, {40, 45});
  EXPECT_NEAR(local.x, 10, 1e-9);
  EXPECT_NEAR(local.y, 15, 1e-9);
  EXPECT_EQ(probe->events, (std::vector<std::string>{"began", "ended"}));
  // Unhandled touches travel up the responder chain.
  EXPECT_TRUE(target->events.empty());
  EXPECT_FALSE(window->sendTouch(TouchPhase::Moved, {1, 1}));  // no touch is down
}

TEST_F(GestureTest, TapRecognizesAndCancelsTheViewsTouches) {
  int taps = 0;
  auto recognizer = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer& g) {
    EXPECT_EQ(g.state(), kGestureRecognized);
    ++taps;
  });
  target->addGestureRecognizer(recognizer);
  tap({50, 50});
  EXPECT_EQ(taps, 1);
  // With the default setting, the view sees the touch begin and then has it cancelled once the tap
  // is recognized.
  EXPECT_EQ(target->events, (std::vector<std::string>{"began", "cancelled"}));
  // Moving too far is no tap.
  drag({50, 50}, {100, 50});
  EXPECT_EQ(taps, 1);
  // cancelsTouchesInView off: the view sees the whole sequence.
  target->events.clear();
  recognizer->setCancelsTouchesInView(false);
  clock.advance(1);
  tap({50, 50});
  EXPECT_EQ(taps, 2);
  EXPECT_EQ(target->events, (std::vector<std::string>{"began", "ended"}));
}

TEST_F(GestureTest, DoubleTapNeedsTwoQuickTaps) {
  int doubles = 0;
  auto recognizer = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++doubles; });
  recognizer->setNumberOfTapsRequired(2);
  target->addGestureRecognizer(recognizer);
  tap({50, 50});
  clock.advance(0.1);
  // Second tap is 0.1 s later and 2 points to the right, close enough to count as the second of a
  // double tap.
  tap({52, 50});
  EXPECT_EQ(doubles, 1);
  clock.advance(1);
  tap({50, 50});
  clock.advance(0.5);  // too slow for a double tap
  tap({50, 50});
  EXPECT_EQ(doubles, 1);
}

TEST_F(GestureTest, PanReportsTranslationAndVelocity) {
  std::vector<GestureState> states;
  gfx::Point translation, velocity;
  auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
    states.push_back(g.state());
    auto& p = static_cast<PanGestureRecognizer&>(g);
    translation = p.translationInView(target.get());
    velocity = p.velocityInView(target.get());
  });
  target->addGestureRecognizer(pan);
  drag({50, 50}, {150, 50}, 5, 0.02);
  ASSERT_GE(states.size(), 3u);
  EXPECT_EQ(states.front(), GestureState::Began);
  EXPECT_EQ(states.back(), GestureState::Ended);
  EXPECT_NEAR(translation.x, 100, 1e-9);
  EXPECT_NEAR(velocity.x, 1000, 1);  // 20 points per 0.02 s
  // A scaled view sees the translation in its own units.
  target->setTransform(gfx::AffineTransform::scale(2, 2));
  // The window drag covers 60 points; under the 2x scale the target sees half, 30 in its own
  // units.
  drag({100, 100}, {160, 100});
  EXPECT_NEAR(translation.x, 30, 1e-6);
}

TEST_F(GestureTest, SwipeNeedsDirectionAndDistance) {
  int swipes = 0;
  auto swipe = std::make_shared<SwipeGestureRecognizer>([&](GestureRecognizer&) { ++swipes; });
  swipe->setDirection(SwipeDirectionDown);
  target->addGestureRecognizer(swipe);
  // 120 points straight down, inside the target.
  drag({100, 30}, {100, 150});
  EXPECT_EQ(swipes, 1);
  drag({30, 100}, {150, 100});  // sideways
  EXPECT_EQ(swipes, 1);
  drag({100, 30}, {100, 60});  // too short
  EXPECT_EQ(swipes, 1);
}

TEST_F(GestureTest, DelegateFiltersTouchesAndAllowsSimultaneousRecognition) {
  auto filter = std::make_shared<Filter>();
  int taps = 0, outerTaps = 0;
  auto inner = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; });
  inner->setDelegate(filter);
  target->addGestureRecognizer(inner);
  auto outer = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++outerTaps; });
  window->addGestureRecognizer(outer);

  // Both recognizers see the tap. With together false only one may win, and the one on the deeper
  // view does.
  tap({50, 50});
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(outerTaps, 0);  // the inner one won; the outer failed

  filter->together = true;
  clock.advance(1);
  tap({50, 50});
  EXPECT_EQ(taps, 2);
  EXPECT_EQ(outerTaps, 1);

  // With receive false the inner recognizer is skipped, so the outer one recognizes alone.
  filter->receive = false;  // the inner one never sees the touch
  filter->together = false;
  clock.advance(1);
  tap({50, 50});
  EXPECT_EQ(taps, 2);
  EXPECT_EQ(outerTaps, 2);
}

TEST_F(GestureTest, ButtonKeepsItsTapUnderATapRecognizer) {
  int recognizerTaps = 0, presses = 0, outside = 0;
  auto recognizer =
      std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++recognizerTaps; });
  target->addGestureRecognizer(recognizer);
  // The button sits at (10, 10) in the target, which is window x 30 to 110 and y 30 to 70, so (50,
  // 50) hits it.
  auto button = std::make_shared<Button>(gfx::Rect{10, 10, 80, 40});
  target->addSubview(button);
  button->addAction([&](Control&, uint32_t) { ++presses; }, ControlEventTouchUpInside);
  button->addAction([&](Control&, uint32_t) { ++outside; }, ControlEventTouchUpOutside);
  // The button takes the tap, so the target's tap recognizer does not fire.
  tap({50, 50});
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(recognizerTaps, 0);
  // Dragging far away and lifting is a touch up outside.
  window->sendTouch(TouchPhase::Began, {50, 50});
  window->sendTouch(TouchPhase::Moved, {50, 130});  // inside the 70-point slop still
  EXPECT_TRUE(button->isHighlighted());
  // y 200 is 130 points below the button's bottom edge at 70, past the slop, so the highlight
  // clears.
  window->sendTouch(TouchPhase::Moved, {50, 200});
  EXPECT_FALSE(button->isHighlighted());
  window->sendTouch(TouchPhase::Ended, {50, 200});
  EXPECT_EQ(outside, 1);
  EXPECT_EQ(presses, 1);
  // Disabled: no actions; the touch goes up to the view with the recognizer.
  button->setEnabled(false);
  clock.advance(1);
  tap({50, 50});
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(recognizerTaps, 1);
}

TEST_F(GestureTest, LongPressBeginsOnTheClock) {
  std::vector<GestureState> states;
  auto press = std::make_shared<LongPressGestureRecognizer>(
      [&](GestureRecognizer& g) { states.push_back(g.state()); });
  target->addGestureRecognizer(press);
  window->sendTouch(TouchPhase::Began, {50, 50});
  // At 0.4 s the press has not begun; by 0.6 s it has, so the threshold lies between the two.
  clock.advance(0.4);
  EXPECT_TRUE(states.empty());
  clock.advance(0.2);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0], GestureState::Began);
  // A 10-point move after Began is reported as Changed, not as a failure.
  window->sendTouch(TouchPhase::Moved, {60, 50});
  window->sendTouch(TouchPhase::Ended, {60, 50});
  EXPECT_EQ(states, (std::vector<GestureState>{GestureState::Began, GestureState::Changed,
                                               GestureState::Ended}));
  // A lift before the time is up is nothing.
  states.clear();
  // The lift comes at once, so the later clock advance finds no touch down and nothing begins.
  tap({50, 50});
  clock.advance(1);
  EXPECT_TRUE(states.empty());
}

}  // namespace
}  // namespace ui
