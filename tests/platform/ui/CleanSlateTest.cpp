// Every test starts where the process started, whatever the test before it left behind: the
// shared test main (tests/support/TestMain.cpp) sees to it between tests. The first test here
// leaves everything it can behind on purpose; the one written after it checks that none of it
// reached it, and so on in pairs. (Run shuffled, a check may come first: it then starts clean
// all the same.)
#include <gtest/gtest.h>

#include <memory>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/FrameSource.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace {

// Outlives the test that made them, as a view kept by a shared object of the app would.
std::shared_ptr<ui::Window> gLeftWindow;
std::shared_ptr<ui::TextField> gLeftField;
int gLeftTasksRun = 0;

TEST(CleanSlateTest, ATestLeavesFocusAWindowNoFramesATaskAndAClockBehind) {
  gLeftWindow = std::make_shared<ui::Window>();
  gLeftWindow->makeKeyAndVisible();
  gLeftField = std::make_shared<ui::TextField>(gfx::Rect{0, 0, 200, 40});
  gLeftWindow->addSubview(gLeftField);
  ASSERT_TRUE(gLeftField->becomeFirstResponder());
  // As a headless run that never got to put the frames back.
  ui::FrameSource::install(nullptr);
  base::RunLoop::main().post([] { ++gLeftTasksRun; });
  base::Clock::install(std::make_shared<base::ManualClock>());
  EXPECT_EQ(ui::Window::keyWindow(), gLeftWindow);
}

TEST(CleanSlateTest, TheNextTestFindsNoneOfIt) {
  EXPECT_EQ(ui::Responder::currentFirstResponder(), nullptr);
  EXPECT_EQ(ui::Window::keyWindow(), nullptr);
  EXPECT_TRUE(ui::Window::windows().empty());
  EXPECT_EQ(base::Clock::current().asManual(), nullptr);
  // The clock's frames, sixty a second.
  ASSERT_TRUE(ui::FrameSource::isInstalled());
  EXPECT_FALSE(ui::FrameSource::installed()->ticksLinks());
  EXPECT_DOUBLE_EQ(ui::FrameSource::currentInterval(), ui::FrameSource::kDefaultFrameInterval);
  EXPECT_EQ(base::RunLoop::main().runPending(), 0);
  if (gLeftField) {
    EXPECT_FALSE(gLeftField->isFirstResponder());
    EXPECT_TRUE(gLeftWindow->isHidden());
    // The task it posted ran as it ended, not in this test.
    EXPECT_EQ(gLeftTasksRun, 1);
  }
  gLeftField.reset();
  gLeftWindow.reset();
}

// Hiding every window takes the focus from a field in one; these two keep it all the same.
std::shared_ptr<ui::TextField> gLooseField;  // in no window at all
std::shared_ptr<ui::Window> gStubbornWindow;
std::shared_ptr<ui::TextField> gStubbornField;  // its delegate will not let it end editing
struct WillNotEndEditing : ui::TextFieldDelegate {
  bool textFieldShouldEndEditing(ui::TextField&) override { return false; }
};
std::shared_ptr<WillNotEndEditing> gStubbornDelegate;

TEST(CleanSlateTest, ATestLeavesFocusInAFieldThatNoWindowHolds) {
  gLooseField = std::make_shared<ui::TextField>(gfx::Rect{0, 0, 200, 40});
  ASSERT_TRUE(gLooseField->becomeFirstResponder());
}

TEST(CleanSlateTest, TheNextTestFindsThatFieldWithoutTheFocus) {
  EXPECT_EQ(ui::Responder::currentFirstResponder(), nullptr);
  if (gLooseField) {
    EXPECT_FALSE(gLooseField->isFirstResponder());
  }
  gLooseField.reset();
}

TEST(CleanSlateTest, ATestLeavesFocusInAFieldThatWillNotGiveItUp) {
  gStubbornWindow = std::make_shared<ui::Window>();
  gStubbornWindow->makeKeyAndVisible();
  gStubbornField = std::make_shared<ui::TextField>(gfx::Rect{0, 0, 200, 40});
  gStubbornDelegate = std::make_shared<WillNotEndEditing>();
  gStubbornField->setDelegate(gStubbornDelegate);
  gStubbornWindow->addSubview(gStubbornField);
  ASSERT_TRUE(gStubbornField->becomeFirstResponder());
  EXPECT_FALSE(gStubbornField->resignFirstResponder());
}

TEST(CleanSlateTest, TheNextTestFindsThatFieldWithoutTheFocusToo) {
  EXPECT_EQ(ui::Responder::currentFirstResponder(), nullptr);
  EXPECT_FALSE(ui::Keyboard::shared().isVisible()) << "the keyboard went with the focus";
  if (gStubbornField) {
    EXPECT_FALSE(gStubbornField->isFirstResponder());
  }
  gStubbornField.reset();
  gStubbornWindow.reset();
  gStubbornDelegate.reset();
}

}  // namespace
