#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/Timer.h"
#include "platform/gfx/Image.h"
#include "platform/host/Host.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/TestSupport.h"

namespace {

class Shell : public ui::ApplicationDelegate {
 public:
  std::vector<std::string> calls;
  std::shared_ptr<ui::Window> main;
  int ticks = 0;
  std::shared_ptr<base::Timer> timer;
  bool didFinishLaunching(ui::Application&, const base::Value&) override {
    calls.push_back("launch");
    main = std::make_shared<ui::Window>();
    auto root = std::make_shared<ui::ViewController>();
    root->view()->setBackgroundColor(gfx::Color::redColor());
    main->setRootViewController(root);
    main->makeKeyAndVisible();
    timer = base::Timer::scheduled(0.1, true, [this](base::Timer&) { ++ticks; });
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
  EXPECT_EQ(host::run(app, options), 0);
  EXPECT_EQ(shell->calls, (std::vector<std::string>{"launch", "background", "terminate"}));
  EXPECT_GE(shell->ticks, 9);  // the loop ran for a second of (manual) time
  auto image = gfx::Image::fromFile(options.snapshotPath);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 750);
  EXPECT_EQ(image->pixelHeight(), 1334);
  EXPECT_EQ(image->pixelAt(10, 10), gfx::Color::redColor());
  shell->timer->invalidate();
  shell->main->setHidden(true);
  app.reset();
}

}  // namespace
