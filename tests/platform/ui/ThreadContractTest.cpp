#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

#include "platform/ui/Label.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

#if defined(CASTNOVA_DCHECKS)

// Views, controllers and windows belong to the main thread: a call from any other thread is a
// race the checks turn into a loud failure. Death tests re-run this program for the dying
// statement, so the thread they start is not a forked copy of this one's.
class ViewThreadContractDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

void offMain(const std::function<void()>& call) {
  std::thread(call).join();
}

TEST_F(ViewThreadContractDeathTest, MainOnlyCallsFromAnotherThreadFireTheCheck) {
  auto view = View::make({0, 0, 10, 10});
  auto label = std::make_shared<Label>();
  auto controller = std::make_shared<ViewController>();
  // The same calls on the main thread are fine.
  view->setFrame({0, 0, 20, 20});
  label->setText("main");
  EXPECT_NE(controller->view(), nullptr);

  EXPECT_DEATH(offMain([&] {
                 view->setFrame({0, 0, 30, 30});
               }),
               "setFrame called off its main thread");
  EXPECT_DEATH(offMain([&] { view->addSubview(View::make()); }),
               "addSubview called off its main thread");
  EXPECT_DEATH(offMain([&] { label->setText("elsewhere"); }), "setText called off its main thread");
  EXPECT_DEATH(offMain([&] { controller->view(); }), "view called off its main thread");
  // The pasteboard too: reading it may take in the desktop clipboard's change.
  EXPECT_DEATH(offMain([] { Pasteboard::general().string(); }),
               "string called off its main thread");
  EXPECT_DEATH(offMain([] { Pasteboard::general().setString("elsewhere"); }),
               "setString called off its main thread");
}

#else

TEST(ViewThreadContractTest, ChecksAreCompiledOutOfThisBuild) {
  GTEST_SKIP() << "threading checks are off in this build";
}

#endif  // CASTNOVA_DCHECKS

}  // namespace
}  // namespace ui
