#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "platform/base/Clock.h"
#include "platform/base/ProcessEnd.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/FrameSource.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Window.h"
#include "tests/support/TestSupport.h"

namespace {

// Every test begins where the process began: no responder takes typing, no app delegate holds
// screens, no window is shown or key, the screen's frames come from the clock sixty times a
// second, the main loop has nothing posted or deferred, and the system clock tells time.
// What a test leaves (a focused field still alive somewhere, a window its fixture did not hide,
// a completion not yet run, a manual clock) would otherwise reach whichever test runs next, so
// that the suite passed only in the order it was written.
class CleanSlate : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { clean(); }
  void OnTestEnd(const ::testing::TestInfo&) override { clean(); }

 private:
  // Lets go of a first responder that refuses to resign, and puts its keyboard away as a
  // resigning one does.
  struct Focus : ui::Responder {
    static void drop() {
      if (Responder* current = currentFirstResponder();
          current && !current->resignFirstResponder()) {
        forgetFirstResponder(current);
        ui::Keyboard::shared().hide();
      }
    }
  };

  static void clean() {
    // Focus first: a field that resigns posts its keyboard's notices and may schedule work.
    Focus::drop();
    for (const auto& window : ui::Window::windows())
      window->setHidden(true);
    // An app a test launched ends with it: its delegate holds its window and screens, whose
    // timers (the poster's countdown) would otherwise act on a later test's window.
    ui::Application::shared().setDelegate(nullptr);
    // A window made key but never shown is in no list: one made key and gone leaves none key.
    if (ui::Window::keyWindow())
      std::make_shared<ui::Window>(gfx::Rect{})->makeKeyWindow();
    // None (headless) or another pace left installed would change how every later test's
    // animations move and its windows draw.
    ui::FrameSource::reset();
    base::RunLoop& loop = base::RunLoop::main();
    loop.setMode(base::RunLoopMode::Default);
    // What the test posted belongs to it and runs now, with its objects mostly gone. Timed work
    // stays: a timer is an object's own, and a shared one (the animator's end tick) would think
    // itself booked for good.
    loop.runPending();
    loop.setWakeHook(nullptr);
    if (base::Clock::current().asManual())
      base::Clock::install(nullptr);
  }
};

// Runs the tests that `file` names (full names, one a line) in the order it gives, all in this
// one process: gtest runs its tests in the order they were written (or shuffled), whatever order
// a filter names them in, so each test is a run of its own filtered to it. scripts/shuffle-tests
// runs a program's tests in reverse this way.
int runInOrder(const char* file) {
  std::ifstream names(file);
  if (!names) {
    std::fprintf(stderr, "CASTNOVA_TEST_ORDER: cannot read %s\n", file);
    return 1;
  }
  int result = 0;
  for (std::string name; std::getline(names, name);) {
    if (name.empty())
      continue;
    GTEST_FLAG_SET(filter, name);
    if (RUN_ALL_TESTS() != 0)
      result = 1;
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  // Text is drawn with the faces the setup installs, standing in for each other in a fixed
  // order, whatever else the machine has; before anything asks fontconfig.
  setenv("FONTCONFIG_FILE", (testsupport::sourceDir() / "tests/support/fonts.conf").c_str(), 1);
  // Screens, notifications and main-queue callbacks run on the test thread.
  base::RunLoop::main().bindToCurrentThread();
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new CleanSlate);
  const char* order = std::getenv("CASTNOVA_TEST_ORDER");
  const int result = order && *order ? runInOrder(order) : RUN_ALL_TESTS();
  // The last tests' requests may still be signing their queries or parsing their replies on the
  // queues' threads: the program ends as the app does, without tearing the libraries down under
  // them.
  base::endProcess(result);
}
