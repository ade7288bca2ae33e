#pragma once

#include <string>

#include "platform/base/Clock.h"
#include "tests/support/ZunoTestEnvironment.h"
#include "uikit/ProgressHUD.h"

// The test environment with the UI reset (default screen, no HUD) and the manual clock: what the
// room panels' unit tests start from.
class PanelTestHome {
 public:
  PanelTestHome() : env_(options()) {}
  PanelTestHome(const PanelTestHome&) = delete;
  PanelTestHome& operator=(const PanelTestHome&) = delete;

  static std::string hudText() {
    auto label = ProgressHUD::shared()->label();
    return label && ProgressHUD::shared()->alpha() > 0 ? label->text() : std::string();
  }

  base::ScopedManualClock clock;

 private:
  static ZunoTestEnvironment::Options options() {
    ZunoTestEnvironment::Options o;
    o.ui = ZunoTestEnvironment::Options::Ui::Reset;
    return o;
  }

  ZunoTestEnvironment env_;
};
