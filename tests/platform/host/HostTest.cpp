#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/AppFolders.h"
#include "platform/base/Clock.h"
#include "platform/base/FileUtil.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Timer.h"
#include "platform/gfx/Image.h"
#include "platform/host/Host.h"
#include "platform/host/Viewport.h"
#include "platform/sdk/CrashReporter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/FrameSource.h"
#include "platform/ui/KeyCommand.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/TestSupport.h"
#include "tests/platform/host/DummyDesktop.h"

namespace {

using hosttest::key;
using hosttest::mouse;
using hosttest::push;
using hosttest::pushQuit;
using hosttest::text;

class Shell : public ui::ApplicationDelegate {
 public:
  // The run loop keeps a scheduled timer until it is invalidated; this one calls into the
  // shell, so it goes with the shell rather than firing into a later test.
  ~Shell() override {
    if (timer)
      timer->invalidate();
  }
  std::vector<std::string> calls;
  std::shared_ptr<ui::Window> main;
  int ticks = 0;
  // Whether a frame source was installed at any tick.
  bool framesAtATick = false;
  std::shared_ptr<base::Timer> timer;
  bool didFinishLaunching(ui::Application&, const base::Value&) override {
    calls.push_back("launch");
    main = std::make_shared<ui::Window>();
    auto root = std::make_shared<ui::ViewController>();
    root->view()->setBackgroundColor(gfx::Color::redColor());
    main->setRootViewController(root);
    main->makeKeyAndVisible();
    timer = base::Timer::scheduled(0.1, true, [this](base::Timer&) {
      ++ticks;
      framesAtATick = framesAtATick || ui::FrameSource::isInstalled();
    });
    return true;
  }
  void didEnterBackground(ui::Application&) override { calls.push_back("background"); }
  void willTerminate(ui::Application&) override { calls.push_back("terminate"); }
};

TEST(Host, HeadlessRunsTheLoopAndWritesTheKeyWindow) {
  base::ScopedManualClock clock;
  testsupport::TempDir dir;
  auto& app = ui::Application::shared();
  app.reset();
  auto shell = std::make_shared<Shell>();
  app.setDelegate(shell);
  host::Options options;
  options.headless = true;
  options.maxSeconds = 1.0;
  options.snapshotPath = dir.str() + "/screen.png";
  EXPECT_TRUE(host::isHeadless(options));
  const auto frames = ui::FrameSource::installed();
  EXPECT_EQ(host::run(app, options), 0);
  EXPECT_EQ(shell->calls, (std::vector<std::string>{"launch", "background", "terminate"}));
  EXPECT_GE(shell->ticks, 9);  // the loop ran for a second of (manual) time
  EXPECT_FALSE(shell->framesAtATick) << "nothing shows frames in a headless run";
  EXPECT_EQ(ui::FrameSource::installed(), frames) << "the frames before it come back";
  auto image = gfx::Image::fromFile(options.snapshotPath);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 750);
  EXPECT_EQ(image->pixelHeight(), 1334);
  EXPECT_EQ(image->pixelAt(10, 10), gfx::Color::redColor());
  shell->timer->invalidate();
  shell->main->setHidden(true);
  app.reset();
}

// Without a limit, the headless run on the real clock sleeps until stop() wakes it, then ends.
TEST(Host, AHeadlessRunWithoutALimitLastsUntilStopped) {
  auto& app = ui::Application::shared();
  app.reset();
  host::Options options;
  options.headless = true;
  bool stopped = false;
  auto stopper = base::Timer::scheduled(0.05, false, [&](base::Timer&) {
    stopped = true;
    host::stop();
  });
  EXPECT_EQ(host::run(app, options), 0);
  EXPECT_TRUE(stopped) << "the run ended before it was stopped";
  app.reset();
}

// Work on its way out at the end of a run, gone at the `last`th look (`looks` counts them):
// each piece that goes posts its callback to the main loop, as a request's reply does, and the
// loop looks again.
std::function<bool()> workLeftUntilLook(int& looks, int last) {
  return [&looks, last] {
    base::RunLoop::main().post([] {});
    return ++looks < last;
  };
}

TEST(Host, AfterTerminatingTheLoopRunsWhileWorkIsLeftForAtMostTheDrainTime) {
  base::ScopedManualClock clock;
  auto& app = ui::Application::shared();
  app.reset();
  host::Options options;
  options.headless = true;
  options.maxSeconds = 0.1;
  int asked = 0;
  options.pendingWorkOnExit = workLeftUntilLook(asked, 4);
  EXPECT_EQ(host::run(app, options), 0);
  EXPECT_EQ(asked, 4) << "ran until the work was gone";
  int endless = 0;
  options.pendingWorkOnExit = [&] { return ++endless > 0; };
  options.exitDrainSeconds = 0.05;
  EXPECT_EQ(host::run(app, options), 0) << "gave up after the drain time";
  EXPECT_GT(endless, 0);
  app.reset();
}

// The close button ends the run through stop(): the drain after it, and every wait of the
// process after the run, sleep until woken instead of looking at what they wait for over and
// over. Counted in looks: the fifth of a second of draining work that never goes looks a few
// times (the stop's wake, the bound), where a spinning drain would look thousands of times.
TEST(Host, TheDrainAfterAStopSleepsAndSoDoWaitsAfterTheRun) {
  base::ScopedManualClock clock;
  auto& app = ui::Application::shared();
  app.reset();
  host::Options options;
  options.headless = true;
  options.maxSeconds = 600;
  int drained = 0;
  options.pendingWorkOnExit = [&] { return ++drained > 0; };
  options.exitDrainSeconds = 0.2;
  auto closer = base::Timer::scheduled(1.0, false, [](base::Timer&) { host::stop(); });
  EXPECT_EQ(host::run(app, options), 0);
  EXPECT_GT(drained, 0);
  EXPECT_LE(drained, 20) << "the drain spun";
  int looked = 0;
  EXPECT_FALSE(base::RunLoop::main().runUntil([&] { return ++looked < 0; }, 0.1,
                                              base::RunLoop::Looks::WhenWoken));
  EXPECT_LE(looked, 20) << "a wait after the run spun";
  app.reset();
}

// Once the run has ended the main thread tears down and no longer answers the stall watcher:
// a teardown that takes many of its time-outs is no stall and leaves no report.
TEST(Host, ASlowEndOfTheRunLeavesNoStallReport) {
  base::ScopedManualClock clock;
  testsupport::TempDir home;
  base::AppFolders::setHome(home.path());
  sdk::CrashReporterConfig config;
  config.blockMonitorEnable = true;
  config.blockMonitorTimeout = 0.05;
  auto& reporter = sdk::CrashReporter::shared();
  const int before = reporter.stallReportCount();
  reporter.start("app", config);

  class SlowToEnd : public ui::ApplicationDelegate {
    void willTerminate(ui::Application&) override {
      // Busy in real time, as a teardown is; the watcher counts real time.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      while (std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    }
  };
  auto& app = ui::Application::shared();
  app.reset();
  app.setDelegate(std::make_shared<SlowToEnd>());
  host::Options options;
  options.headless = true;
  options.maxSeconds = 0.1;
  EXPECT_EQ(host::run(app, options), 0);
  EXPECT_EQ(reporter.stallReportCount(), before);
  reporter.stop();
  app.reset();
  base::AppFolders::setHome({});
}

// Ctrl+C, SIGTERM and a closed terminal's SIGHUP take the road of a closed window: the
// application is told, goes to the background and terminates, and what is on its way out is
// drained; the exit code names the signal, and the handlers the run replaced are back
// afterwards.
TEST(Host, SignalEndsTheRunTheWayClosingTheWindowDoes) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    base::ScopedManualClock clock;
    auto& app = ui::Application::shared();
    app.reset();
    auto shell = std::make_shared<Shell>();
    app.setDelegate(shell);
    struct sigaction before {};
    sigaction(signal, nullptr, &before);
    host::Options options;
    options.headless = true;
    options.maxSeconds = 600;
    std::vector<int> told;
    options.onSignal = [&](int received) {
      told.push_back(received);
      shell->calls.push_back("signal");
    };
    int drained = 0;
    options.pendingWorkOnExit = workLeftUntilLook(drained, 3);
    auto raiser = base::Timer::scheduled(1.0, false, [&](base::Timer&) { raise(signal); });
    const double start = clock.clock().monotonic();
    EXPECT_EQ(host::run(app, options), 128 + signal);
    EXPECT_EQ(told, std::vector<int>{signal});
    EXPECT_EQ(shell->calls,
              (std::vector<std::string>{"launch", "signal", "background", "terminate"}));
    EXPECT_EQ(drained, 3);
    EXPECT_LT(clock.clock().monotonic() - start, 10) << "the run went on after the signal";
    struct sigaction after {};
    sigaction(signal, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    shell->timer->invalidate();
    shell->main->setHidden(true);
    app.reset();
  }
}

// Asked again, or asked while the run already ends (the drain after a closed window), the
// process ends at once instead of waiting out the drain.
TEST(HostDeathTest, ASignalWhileEndingEndsTheProcessAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    bool firstDuringTheRun;
  };
  for (const Case c :
       {Case{"second signal", true}, Case{"signal after the window closed", false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          base::ScopedManualClock clock;
          auto& app = ui::Application::shared();
          app.reset();
          host::Options options;
          options.headless = true;
          options.maxSeconds = c.firstDuringTheRun ? 600 : 1;
          options.exitDrainSeconds = 30;
          options.pendingWorkOnExit = [] {
            raise(SIGINT);
            return true;
          };
          auto raiser = base::Timer::scheduled(0.5, false, [&](base::Timer&) {
            if (c.firstDuringTheRun)
              raise(SIGINT);
          });
          host::run(app, options);
          std::_Exit(0);
        },
        testing::ExitedWithCode(128 + SIGINT), "");
  }
}

// The process that a second signal ends at once leaves no temporary file of a write that
// other threads had under way (the settings, a picture for the cache): the next start would
// find it, for good, in the app's home. Four threads write four megabytes each over and over.
TEST(HostDeathTest, ASignalThatEndsTheProcessAtOnceLeavesNoHalfWrittenFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  constexpr int kEnds = 10, kThreads = 4;
  const std::filesystem::path folder =
      testsupport::folderOfTestProcess("castnova-signalled-writes", ::getpid());
  std::filesystem::create_directories(folder);
  for (int end = 0; end < kEnds; ++end) {
    SCOPED_TRACE(end);
    EXPECT_EXIT(
        {
          const std::filesystem::path shared =
              testsupport::folderOfTestProcess("castnova-signalled-writes", ::getppid());
          std::atomic<int> writing{0};
          for (int t = 0; t < kThreads; ++t)
            std::thread([&writing, shared, t] {
              const std::string data(size_t{4} << 20, 'x');
              ++writing;
              for (;;)
                base::FileUtil::writeFileAtomically(shared / ("file" + std::to_string(t)), data,
                                                    0600, nullptr, base::FileUtil::Flush::Later);
            }).detach();
          while (writing.load() < kThreads)
            std::this_thread::yield();
          base::ScopedManualClock clock;
          auto& app = ui::Application::shared();
          app.reset();
          host::Options options;
          options.headless = true;
          options.maxSeconds = 1;
          options.exitDrainSeconds = 30;
          options.pendingWorkOnExit = [] {
            raise(SIGINT);
            return true;
          };
          host::run(app, options);
          std::_Exit(0);
        },
        testing::ExitedWithCode(128 + SIGINT), "");
    EXPECT_EQ(testsupport::temporaryFilesUnder(folder), std::vector<std::string>{});
  }
  std::filesystem::remove_all(folder);
}

// A closed terminal hangs up on every program it ran, often twice, and may do so while a Ctrl+C
// is being served or the room being closed: no one is left to ask twice, so a hang-up never
// hurries the end, and the first signal is the one the run answers with.
TEST(Host, AHangUpNeverHurriesTheEnd) {
  struct Case {
    const char* name;
    std::vector<int> during;  // raised one after another while the run runs
    bool hangUpWhileDraining;
    int code;
  };
  for (const Case& c :
       {Case{"hang-up twice", {SIGHUP, SIGHUP}, false, 128 + SIGHUP},
        Case{"Ctrl+C, then the terminal closes", {SIGINT, SIGHUP}, true, 128 + SIGINT},
        Case{"hang-up, then SIGTERM", {SIGHUP, SIGTERM}, true, 128 + SIGHUP},
        Case{"the window closed, then the terminal", {}, true, 0}}) {
    SCOPED_TRACE(c.name);
    base::ScopedManualClock clock;
    auto& app = ui::Application::shared();
    app.reset();
    host::Options options;
    options.headless = true;
    options.maxSeconds = c.during.empty() ? 1 : 600;
    int drained = 0;
    const auto workLeft = workLeftUntilLook(drained, 3);
    options.pendingWorkOnExit = [&] {
      if (c.hangUpWhileDraining && drained == 0)
        raise(SIGHUP);
      return workLeft();
    };
    auto raiser = base::Timer::scheduled(0.5, false, [&](base::Timer&) {
      for (const int signal : c.during)
        raise(signal);
    });
    EXPECT_EQ(host::run(app, options), c.code);
    EXPECT_EQ(drained, 3) << "the drain was cut short";
    app.reset();
  }
}

// The windowed path, driven by SDL events pushed into the queue the host reads: the window is
// drawn, the left mouse button becomes a tap, typed text and Backspace reach the first
// responder, F2 turns the screen and closing the window ends the run.
class TurningController : public ui::ViewController {
 public:
  uint32_t supportedInterfaceOrientations() const override {
    return ui::InterfaceOrientationMaskAllButUpsideDown;
  }
};

class InputShell : public ui::ApplicationDelegate {
 public:
  ~InputShell() override {
    if (timer)
      timer->invalidate();
  }
  std::shared_ptr<ui::Window> main;
  std::shared_ptr<ui::TextField> field;
  std::shared_ptr<base::Timer> timer;
  int taps = 0;
  int step = 0;
  bool readPixels = false;
  gfx::Color drawn;
  bool windowedF2 = false;

  bool didFinishLaunching(ui::Application&, const base::Value&) override {
    main = std::make_shared<ui::Window>();
    auto root = std::make_shared<TurningController>();
    root->view()->setBackgroundColor(gfx::Color::redColor());
    auto button = ui::Button::make();
    button->setFrame({50, 50, 100, 44});
    button->setBackgroundColor(gfx::Color::blueColor());
    button->addAction([this](ui::Control&, uint32_t) { ++taps; }, ui::ControlEventTouchUpInside);
    root->view()->addSubview(button);
    field = std::make_shared<ui::TextField>();
    field->setFrame({50, 150, 200, 30});
    root->view()->addSubview(field);
    main->setRootViewController(root);
    main->makeKeyAndVisible();
    field->becomeFirstResponder();
    timer = base::Timer::scheduled(0.1, true, [this](base::Timer&) { tick(); });
    return true;
  }

  void tick() {
    switch (step++) {
      case 0: {
        // The first frame has been presented: read it back where the renderer allows.
        for (Uint32 id = 1; id < 16; ++id) {
          SDL_Window* w = SDL_GetWindowFromID(id);
          SDL_Renderer* r = w ? SDL_GetRenderer(w) : nullptr;
          uint8_t px[4] = {};
          SDL_Rect at{20, 20, 1, 1};
          if (r && SDL_RenderReadPixels(r, &at, SDL_PIXELFORMAT_ABGR8888, px, 4) == 0) {
            readPixels = true;
            drawn = gfx::Color::rgb(px[0], px[1], px[2]);
            break;
          }
        }
        // The button's centre (100, 72) in points is (200, 144) in pixels at 2x.
        push(mouse(SDL_MOUSEBUTTONDOWN, 200, 144));
        push(mouse(SDL_MOUSEBUTTONUP, 202, 146));
        // A press that slides off the button before lifting is no tap.
        push(mouse(SDL_MOUSEBUTTONDOWN, 200, 144));
        SDL_Event move{};
        move.type = SDL_MOUSEMOTION;
        move.motion.x = 700;
        move.motion.y = 1200;
        push(move);
        push(mouse(SDL_MOUSEBUTTONUP, 700, 1200));
        push(text("你好a"));
        push(key(SDLK_BACKSPACE));
        break;
      }
      case 1:
        push(key(SDLK_F2));
        break;
      default:
        pushQuit();
        timer->invalidate();
        break;
    }
  }
};

// The app turns its interface itself (as a landscape broadcast does, no key involved): the
// window takes the turned shape within the display and clicks map through the turn, and it
// turns back with the interface. A focused field moves nothing: the desktop has no keyboard on
// its screen.
class TurnShell : public ui::ApplicationDelegate {
 public:
  ~TurnShell() override {
    if (timer)
      timer->invalidate();
  }
  std::shared_ptr<ui::Window> main;
  std::shared_ptr<ui::Button> button;
  std::shared_ptr<base::Timer> timer;
  int taps = 0, step = 0;
  std::vector<std::pair<int, int>> sizes;  // the window's size after each step
  int keyboardNotes = 0;
  base::ObserverToken keyboardToken;

  bool didFinishLaunching(ui::Application&, const base::Value&) override {
    main = std::make_shared<ui::Window>();
    auto root = std::make_shared<TurningController>();
    button = ui::Button::make();
    button->setFrame({50, 50, 100, 44});
    button->addAction([this](ui::Control&, uint32_t) { ++taps; }, ui::ControlEventTouchUpInside);
    root->view()->addSubview(button);
    auto field = std::make_shared<ui::TextField>();
    field->setFrame({50, 150, 200, 30});
    root->view()->addSubview(field);
    main->setRootViewController(root);
    main->makeKeyAndVisible();
    auto& center = base::NotificationCenter::defaultCenter();
    keyboardToken = base::ObserverToken(
        center, center.addObserver(this, "", nullptr, [this](const base::Notification& n) {
          if (n.name.rfind("Keyboard", 0) == 0)
            ++keyboardNotes;
        }));
    field->becomeFirstResponder();
    timer = base::Timer::scheduled(0.1, true, [this](base::Timer&) { tick(); });
    return true;
  }
  // Clicks the button's centre where the window shows it now.
  void clickButton(int width, int height) {
    host::Viewport viewport(ui::Screen::main().pixelSize(), {double(width), double(height)});
    const gfx::Rect picture = viewport.pictureRect();
    const double s = viewport.scale() * ui::Screen::main().scale();
    const int x = int(picture.x() + 100 * s), y = int(picture.y() + 72 * s);
    push(mouse(SDL_MOUSEBUTTONDOWN, x, y));
    push(mouse(SDL_MOUSEBUTTONUP, x, y));
  }
  void tick() {
    SDL_Window* w = SDL_GetWindowFromID(1);
    ASSERT_TRUE(w);
    int width = 0, height = 0;
    SDL_GetWindowSize(w, &width, &height);
    sizes.emplace_back(width, height);
    switch (step++) {
      case 0:
        ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::LandscapeRight);
        break;
      case 1:
        clickButton(width, height);
        break;
      case 2:
        ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
        break;
      case 3:
        clickButton(width, height);
        break;
      default:
        pushQuit();
        timer->invalidate();
        break;
    }
  }
};

TEST(Host, TheWindowTurnsWithTheInterfaceAndClicksFollowTheTurn) {
  hosttest::DummyDesktop desktop;
  auto& app = ui::Application::shared();
  auto shell = std::make_shared<TurnShell>();
  app.setDelegate(shell);
  host::Options options;
  options.maxSeconds = 5.0;  // the dummy display is 1024 x 768: the window is fitted to it
  EXPECT_EQ(host::run(app, options), 0);
  ASSERT_GE(shell->sizes.size(), 4u);
  const auto [pw, ph] = shell->sizes[0];
  const auto [lw, lh] = shell->sizes[1];
  EXPECT_NEAR(double(pw) / ph, 750.0 / 1334.0, 0.01) << pw << "x" << ph;
  EXPECT_NEAR(double(lw) / lh, 1334.0 / 750.0, 0.01) << "turned: " << lw << "x" << lh;
  EXPECT_LE(lw, 1024);
  EXPECT_LE(lh, 768);
  EXPECT_EQ(shell->sizes[3], shell->sizes[0]) << "turned back";
  EXPECT_EQ(shell->taps, 2) << "a click on the button as drawn in each shape";
  EXPECT_EQ(shell->keyboardNotes, 0) << "a keyboard the desktop does not have";
  EXPECT_TRUE(ui::Keyboard::shared().hasOnScreenKeyboard()) << "the phone's, after the run";
  shell->main->setHidden(true);
}

TEST(Host, WindowDrawsAndTurnsMouseAndKeysIntoTouchesAndTyping) {
  hosttest::DummyDesktop desktop;
  auto& app = ui::Application::shared();
  auto shell = std::make_shared<InputShell>();
  app.setDelegate(shell);
  host::Options options;
  options.maxSeconds = 5.0;  // a safety net: the pushed quit ends the run long before
  options.windowScale = 1;   // window pixels are the picture's pixels
  ASSERT_FALSE(host::isHeadless(options));
  EXPECT_EQ(host::run(app, options), 0);

  EXPECT_EQ(shell->step, 3) << "the pushed quit did not end the run";
  EXPECT_EQ(shell->taps, 1);
  EXPECT_EQ(shell->field->text(), "你好");
  EXPECT_EQ(ui::Screen::main().orientation(), ui::InterfaceOrientation::LandscapeRight);
  EXPECT_FALSE(shell->main->needsDisplay()) << "the last change was never drawn";
  if (shell->readPixels) {
    EXPECT_EQ(shell->drawn, gfx::Color::redColor());
  }
  shell->main->setHidden(true);
}

// While the window is open the app's pasteboard is the desktop's clipboard, both ways: what
// the app copies another program pastes, and what another program copied the app pastes. The
// desktop here is SDL's dummy one, whose clipboard SDL keeps itself.
class ClipboardShell : public Shell {
 public:
  ~ClipboardShell() override {
    if (step)
      step->invalidate();
  }
  std::optional<std::string> copiedSeenByTheDesktop;
  std::string desktopPastedInTheApp;
  bool didFinishLaunching(ui::Application& app, const base::Value& options) override {
    Shell::didFinishLaunching(app, options);
    step = base::Timer::scheduled(0.1, false, [this](base::Timer&) {
      auto& pasteboard = ui::Pasteboard::general();
      pasteboard.setString("群号453212874");
      if (char* text = SDL_GetClipboardText()) {
        copiedSeenByTheDesktop = text;
        SDL_free(text);
      }
      SDL_SetClipboardText("copied elsewhere");
      auto field = std::make_shared<ui::TextField>(gfx::Rect{10, 100, 200, 30});
      main->addSubview(field);
      field->becomeFirstResponder();
      main->sendKeyCommand(ui::KeyCommand::Paste);
      desktopPastedInTheApp = field->text();
      field->removeFromSuperview();
      pushQuit();
    });
    return true;
  }
  std::shared_ptr<base::Timer> step;
};

TEST(Host, ThePasteboardIsTheDesktopClipboardWhileTheWindowIsOpen) {
  hosttest::DummyDesktop desktop;
  auto& app = ui::Application::shared();
  auto shell = std::make_shared<ClipboardShell>();
  app.setDelegate(shell);
  host::Options options;
  options.maxSeconds = 5.0;  // a safety net: the pushed quit ends the run long before
  EXPECT_EQ(host::run(app, options), 0);
  EXPECT_EQ(shell->copiedSeenByTheDesktop, "群号453212874");
  EXPECT_EQ(shell->desktopPastedInTheApp, "copied elsewhere");
  // The window closed, the pasteboard is the app's own again.
  ui::Pasteboard::general().setString("own");
  EXPECT_EQ(ui::Pasteboard::general().string(), "own");
  shell->main->setHidden(true);
}

}  // namespace
