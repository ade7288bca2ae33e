#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/ZunoAppNavigator.h"
#include "model/ZunoLiveConfig.h"
#include "model/ZunoServiceHosts.h"
#include "platform/base/AppFolders.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "site-sim/CaptchaSite.h"
#include "site-sim/ServiceSites.h"
#include "site-sim/SiteSim.h"
#include "tests/support/ReferencePicture.h"
#include "tests/support/SlowBuild.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZunoTestEnvironment.h"
#include "uikit/ProgressHUD.h"

// A fresh app home and settings, the site simulator on loopback with every service of the
// client pointed at it, the UI back to its defaults and the shell's navigator: what the shell's
// tests start from.
class ZunoShellTestSite {
 public:
  explicit ZunoShellTestSite(bool captchaOnEveryLogin = true)
      : env_(options(captchaOnEveryLogin)) {}

  bool started() const { return env_.siteStarted(); }
  // The site goes away (its port closes); the client keeps pointing at it.
  void stopSite() { env_.sim().stop(); }
  const std::string& error() const { return env_.siteError(); }
  sitesim::HttpServer& http() { return env_.http(); }
  sitesim::SiteState& state() { return *env_.siteState(); }
  std::shared_ptr<sitesim::SiteState> statePtr() { return env_.siteState(); }
  const std::filesystem::path& home() const { return env_.path(); }

  // A session of the demo anchor opened on the site: its access key.
  std::string openDemoSession() {
    auto state = env_.siteState();
    std::lock_guard lock(state->mutex());
    auto* account = state->accountByName(sitesim::SiteState::kDemoUser);
    return state->openSession(account->mid, static_cast<int64_t>(::time(nullptr)));
  }

  // The app quits and is launched again on the same home: the settings are read from their
  // files again, and the application, the screen and the HUD start afresh.
  void relaunch() {
    env_.restart();
    ProgressHUD::resetSharedForTesting();
    ui::Application::shared().reset();
    ui::Screen::main().reset();
  }

  static bool waitFor(const std::function<bool()>& predicate, double seconds = 10) {
    return testsupport::waitFor(predicate, seconds);
  }

 private:
  static ZunoTestEnvironment::Options options(bool captchaOnEveryLogin) {
    ZunoTestEnvironment::Options o;
    o.ui = ZunoTestEnvironment::Options::Ui::Reset;
    o.site = ZunoTestEnvironment::Options::Site::Services;
    o.captchaOnEveryLogin = captchaOnEveryLogin;
    o.navigator = std::make_shared<ZunoAppNavigator>();
    return o;
  }

  ZunoTestEnvironment env_;
};

using testsupport::matchesReference;
using testsupport::settlesToReference;
