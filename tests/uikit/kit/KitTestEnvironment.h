#pragma once

#include <memory>

#include "model/ZunoLiveConfig.h"
#include "platform/base/AppFolders.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "support/TestSupport.h"
#include "tests/support/ZunoTestEnvironment.h"
#include "uikit/ProgressHUD.h"

// One screen with a key window on the manual clock, a fresh settings store in a temporary home,
// and no shared HUD left from another test.
class KitTestEnvironment {
 public:
  explicit KitTestEnvironment(gfx::Size screen = {375, 667}, bool makeWindow = true)
      : env_(options(screen, makeWindow)) {}

  std::shared_ptr<ui::Window> makeKeyWindow() { return env_.makeKeyWindow(); }
  const std::shared_ptr<ui::Window>& window() const { return env_.window(); }
  void advance(double seconds) { env_.advance(seconds); }
  // Runs what the main queue has pending (posted completions, queued hides).
  void drain() { env_.drain(); }

 private:
  static ZunoTestEnvironment::Options options(gfx::Size screen, bool makeWindow) {
    ZunoTestEnvironment::Options o;
    o.ui = makeWindow ? ZunoTestEnvironment::Options::Ui::KeyWindow
                      : ZunoTestEnvironment::Options::Ui::Reset;
    o.screen = screen;
    o.manualClockAt = 1767225600.0;
    return o;
  }

  ZunoTestEnvironment env_;
};
