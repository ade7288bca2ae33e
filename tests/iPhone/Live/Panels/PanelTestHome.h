/*
 * Points the app's folders at a fresh temporary directory and resets the shared settings, live
 * config, main screen and progress HUD, so each room panel test starts from the same state. The
 * destructor resets them again and clears the home before the members go. hudText reads the HUD's
 * text only while it can be seen.
 */
#pragma once

#include <string>

#include "platform/base/AppFolders.h"
#include "platform/base/Clock.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "model/ZunoLiveConfig.h"
#include "model/ZunoPlayerCommonDanmakuConfig.h"
#include "tests/support/TestSupport.h"
#include "uikit/ProgressHUD.h"

// A fresh app home with its settings, the default screen and the manual clock: what the room
// panels' unit tests start from.
class PanelTestHome {
 public:
  // home_ is constructed before this body runs, so its directory exists by the time it becomes the
  // app home.
  PanelTestHome() {
    base::AppFolders::setHome(home_.path());
    base::UserDefaults::resetSharedInstancesForTesting(false);
    ZunoLiveConfig::resetSharedForTesting();
    ui::Screen::main().reset();
    ProgressHUD::resetSharedForTesting();
  }
  ~PanelTestHome() {
    ProgressHUD::resetSharedForTesting();
    ZunoLiveConfig::resetSharedForTesting();
    base::UserDefaults::resetSharedInstancesForTesting(false);
    // Cleared after the settings are reset and before home_ deletes the directory.
    base::AppFolders::setHome({});
  }
  PanelTestHome(const PanelTestHome&) = delete;
  PanelTestHome& operator=(const PanelTestHome&) = delete;

  // Gives the label's text only when the shared HUD has a label and is not fully transparent. A
  // hidden or labelless HUD gives an empty string, so a test can tell "nothing shown" apart from
  // shown text.
  static std::string hudText() {
    auto label = ProgressHUD::shared()->label();
    return label && ProgressHUD::shared()->alpha() > 0 ? label->text() : std::string();
  }

  base::ScopedManualClock clock;

 private:
  testsupport::TempDir home_;
};
