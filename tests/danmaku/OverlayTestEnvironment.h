#pragma once

#include <memory>
#include <string>
#include <vector>

#include "danmaku/ZunoDanmakuDisplaySwitches.h"
#include "platform/base/AppFolders.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Screen.h"
#include "model/ZunoPlayerBaseConfig.h"
#include "model/ZunoPlayerCommonDanmakuConfig.h"
#include "support/TestSupport.h"

// The manual clock, a fresh settings home, a configured screen and the display switches as
// start-up leaves them (all on).
class OverlayTestEnvironment {
 public:
  explicit OverlayTestEnvironment(gfx::Size screen = {375, 667},
                                  ui::UserInterfaceIdiom idiom = ui::UserInterfaceIdiom::Phone) {
    base::AppFolders::setHome(home_.path());
    base::UserDefaults::resetSharedInstancesForTesting(false);
    ZunoPlayerBaseConfig::resetSharedForTesting();
    ui::Screen::main().reset();
    ui::Screen::main().configure(screen, 2, idiom);
    setSwitches(true);
  }
  ~OverlayTestEnvironment() {
    clock_.advance(60);
    setSwitches(false);
    ui::Screen::main().reset();
    ZunoPlayerBaseConfig::resetSharedForTesting();
    base::UserDefaults::resetSharedInstancesForTesting(false);
    base::AppFolders::setHome({});
  }
  OverlayTestEnvironment(const OverlayTestEnvironment&) = delete;
  OverlayTestEnvironment& operator=(const OverlayTestEnvironment&) = delete;

  static void setSwitches(bool on) {
    gDanmakuShowScroll = on;
    gDanmakuShowTop = on;
    gDanmakuShowBottom = on;
    gDanmakuShowColored = on;
  }

  void advance(double seconds) { clock_.advance(seconds); }
  // Runs what the main queue has pending (accepted comments, the load's notification).
  void drain() { clock_.advance(0); }
  const testsupport::TempDir& home() const { return home_; }

  // A comment array text as the sockets hand it over.
  static std::string comment(const std::string& text,
                             int mode = 1,
                             int size = 25,
                             unsigned color = 0xffffff,
                             const std::string& tag = "c0ffee") {
    return "[\"0," + std::to_string(mode) + "," + std::to_string(size) + "," +
           std::to_string(color) + ",1767225600," + tag + ",0\",\"" + text +
           "\",[1001,\"viewer\",0]]";
  }

 private:
  testsupport::TempDir home_;
  base::ScopedManualClock clock_;
};
