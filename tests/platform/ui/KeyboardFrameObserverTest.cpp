/*
 * Checks that the default keyboard observer manager tells each registered observer about a
 * keyboard change, with its frames, visibility and duration, as a text field gains and loses first
 * responder. It also checks that adding an observer twice registers it once, and that released or
 * removed observers are skipped. An observer removed during a notification is still told in that
 * pass. Finally, it checks that user info without frames gives a transition that is neither
 * visible nor timed. The manager is shared across tests, so each test removes its observers before
 * ending.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/KeyboardFrameObserver.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

class Recorder : public KeyboardObserver {
 public:
  // Records first and then runs onChange, so a test can act on the manager in the middle of a
  // notification.
  void keyboardChangedWithTransition(const KeyboardTransition& transition) override {
    seen.push_back(transition);
    if (onChange)
      onChange();
  }
  std::vector<KeyboardTransition> seen;
  std::function<void()> onChange;
};

class KeyboardFrameObserverTest : public ::testing::Test {
 protected:
  void SetUp() override { window->makeKeyAndVisible(); }
  void TearDown() override {
    window->endEditing(true);
    clock.advance(1);
    window->setHidden(true);
  }
  base::ScopedManualClock clock;
  std::shared_ptr<Window> window = std::make_shared<Window>();
  // A reference to the process-wide manager, not a fresh one, so an observer left registered here
  // would still hear changes in later tests.
  KeyboardFrameObserver& manager = KeyboardFrameObserver::defaultManager();
};

TEST_F(KeyboardFrameObserverTest, ObserversHearEachChangeBeforeItWithFramesAndDuration) {
  auto field = std::make_shared<TextField>(gfx::Rect{10, 100, 200, 30});
  window->addSubview(field);
  auto recorder = std::make_shared<Recorder>();
  manager.addObserver(recorder);
  manager.addObserver(recorder);  // once is enough

  ASSERT_TRUE(field->becomeFirstResponder());
  ASSERT_EQ(recorder->seen.size(), 1u);
  const gfx::Rect shown = Keyboard::shared().frame();
  const auto& up = recorder->seen[0];
  EXPECT_FALSE(up.fromVisible);
  EXPECT_TRUE(up.toVisible);
  EXPECT_EQ(up.toFrame, shown);
  // The keyboard rises from one full height below its shown place: if the shown frame's top is at
  // y, the from frame's top is at y + kHeight.
  EXPECT_EQ(up.fromFrame, shown.offsetBy(0, Keyboard::kHeight));
  EXPECT_DOUBLE_EQ(up.animationDuration, Keyboard::kAnimationDuration);
  EXPECT_TRUE(manager.isKeyboardVisible());
  EXPECT_EQ(manager.keyboardFrame(), shown);

  field->resignFirstResponder();
  ASSERT_EQ(recorder->seen.size(), 2u);
  EXPECT_TRUE(recorder->seen[1].fromVisible);
  EXPECT_FALSE(recorder->seen[1].toVisible);
  EXPECT_FALSE(manager.isKeyboardVisible());
  manager.removeObserver(recorder.get());
  // A count of zero after a single removal shows the duplicate add kept only one entry.
  EXPECT_EQ(manager.observerCount(), 0u);
}

TEST_F(KeyboardFrameObserverTest, GoneAndRemovedObserversAreSkipped) {
  auto field = std::make_shared<TextField>(gfx::Rect{10, 100, 200, 30});
  window->addSubview(field);
  auto kept = std::make_shared<Recorder>();
  auto removed = std::make_shared<Recorder>();
  auto gone = std::make_shared<Recorder>();
  manager.addObserver(gone);
  manager.addObserver(removed);
  manager.addObserver(kept);
  // An observer that takes another out while being told: the change applies next time.
  kept->onChange = [&] { manager.removeObserver(removed.get()); };
  // This releases the only owner while the observer is still registered, so the manager must skip
  // it rather than call it.
  gone.reset();

  ASSERT_TRUE(field->becomeFirstResponder());
  EXPECT_EQ(kept->seen.size(), 1u);
  // A count of one means the released observer was dropped and `removed` was taken out during the
  // first pass.
  EXPECT_EQ(manager.observerCount(), 1u);
  field->resignFirstResponder();
  EXPECT_EQ(kept->seen.size(), 2u);
  EXPECT_EQ(removed->seen.size(), 1u) << "told before it was taken out, not after";
  manager.removeObserver(kept.get());
}

TEST(KeyboardTransitionTest, UserInfoWithoutFramesIsNotVisibleAndHasNoDuration) {
  base::ScopedManualClock clock;
  base::Value info = base::Value::dictionary();
  // The duration is negative and both frames are missing; the result must clamp the duration to
  // zero.
  info.set(kKeyboardAnimationDurationUserInfoKey, -3);
  info.set(kKeyboardAnimationCurveUserInfoKey, 2);
  const auto transition = KeyboardFrameObserver::transitionFromUserInfo(info);
  EXPECT_FALSE(transition.fromVisible);
  EXPECT_FALSE(transition.toVisible);
  EXPECT_DOUBLE_EQ(transition.animationDuration, 0);
  EXPECT_EQ(transition.animationCurve, AnimationCurve::EaseOut);
  EXPECT_EQ(curveOf(transition.animationOption), AnimationCurve::EaseOut);
}

}  // namespace
}  // namespace ui
