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
#include "platform/gfx/ImageCompare.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "site-sim/CaptchaSite.h"
#include "site-sim/ServiceSites.h"
#include "site-sim/SiteSim.h"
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

  static bool waitFor(const std::function<bool()>& predicate, double seconds = 10) {
    return base::RunLoop::main().runUntil(predicate, seconds);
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

// Compares a window's picture with a kept reference image (written when missing with
// CASTNOVA_UPDATE_REFERENCES=1).
inline ::testing::AssertionResult matchesReference(ui::Window& window,
                                                   const std::string& relativePath) {
  auto image = window.snapshotImage();
  if (!image)
    return ::testing::AssertionFailure() << "no snapshot";
  gfx::ImageCompare::Options options;
  options.channelTolerance = 8;
  options.maxDifferingShare = 0.01;
  auto result =
      gfx::ImageCompare::compareWithFile(*image, testsupport::sourceDir() / relativePath, options);
  if (result)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << result.message;
}

// Waits until the window's picture matches the reference, up to 10 s: what the screen shows may
// still be arriving (a picture download, an animation on the real clock). A wrong screen never
// matches; a slow machine only takes longer. A missing reference (to be written) is taken after
// a second's settling instead. `beforeEachPicture` puts away what the picture leaves out.
inline ::testing::AssertionResult settlesToReference(
    ui::Window& window,
    const std::string& relativePath,
    const std::function<void()>& beforeEachPicture = {}) {
  auto& loop = base::RunLoop::main();
  auto compare = [&] {
    if (beforeEachPicture)
      beforeEachPicture();
    return matchesReference(window, relativePath);
  };
  if (!std::filesystem::exists(testsupport::sourceDir() / relativePath)) {
    loop.runUntil([] { return false; }, 1.0);
    return compare();
  }
  ::testing::AssertionResult last = ::testing::AssertionFailure() << "never compared";
  loop.runUntil(
      [&] {
        last = compare();
        if (!last)
          loop.runUntil([] { return false; }, 0.05);  // a picture every 50 ms is enough
        return static_cast<bool>(last);
      },
      10);
  return last;
}
