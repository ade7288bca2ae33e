#pragma once

#include <memory>

#include "model/ZunoLiveConfig.h"
#include "platform/base/AppFolders.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "support/TestSupport.h"
#include "uikit/ProgressHUD.h"

// One screen with a key window on the manual clock, a fresh settings store in a temporary home,
// and no shared HUD left from another test.
class KitTestEnvironment {
 public:
  explicit KitTestEnvironment(gfx::Size screen = {375, 667}, bool makeWindow = true) {
    base::AppFolders::setHome(home_.path());
    base::UserDefaults::resetSharedInstancesForTesting(false);
    ZunoLiveConfig::resetSharedForTesting();
    ProgressHUD::resetSharedForTesting();
    ui::Application::shared().reset();
    ui::Screen::main().reset();
    ui::Screen::main().configure(screen, 2);
    if (makeWindow)
      makeKeyWindow();
  }
  ~KitTestEnvironment() {
    ProgressHUD::resetSharedForTesting();
    // Timed hides and delayed starts still pending belong to this test: let them fall due now
    // (with no HUD left) rather than in the next test.
    clock_.advance(60);
    if (window_)
      window_->setHidden(true);
    window_.reset();
    ui::Application::shared().reset();
    ui::Screen::main().reset();
    base::UserDefaults::resetSharedInstancesForTesting(false);
    ZunoLiveConfig::resetSharedForTesting();
    base::AppFolders::setHome({});
  }
  KitTestEnvironment(const KitTestEnvironment&) = delete;
  KitTestEnvironment& operator=(const KitTestEnvironment&) = delete;

  std::shared_ptr<ui::Window> makeKeyWindow() {
    window_ = std::make_shared<ui::Window>();
    window_->setBackgroundColor(gfx::Color::whiteColor());
    window_->makeKeyAndVisible();
    return window_;
  }
  const std::shared_ptr<ui::Window>& window() const { return window_; }
  void advance(double seconds) { clock_.advance(seconds); }
  // Runs what the main queue has pending (posted completions, queued hides).
  void drain() { clock_.advance(0); }

 private:
  base::ScopedManualClock clock_;
  testsupport::TempDir home_;
  std::shared_ptr<ui::Window> window_;
};
