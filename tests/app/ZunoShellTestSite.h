#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/AppFolders.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/ImageCompare.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "service/ZunoLiveConfig.h"
#include "service/ZunoServiceHosts.h"
#include "site-sim/CaptchaSite.h"
#include "site-sim/ServiceSites.h"
#include "site-sim/SiteSim.h"
#include "tests/support/TestSupport.h"
#include "uikit/ProgressHUD.h"

// A fresh app home and settings, the site simulator on loopback with every service of the
// client pointed at it, and the UI back to its defaults: what the shell's tests start from.
class ZunoShellTestSite {
 public:
  explicit ZunoShellTestSite(bool captchaOnEveryLogin = true) {
    base::AppFolders::setHome(home_.path());
    base::UserDefaults::resetSharedInstancesForTesting(false);
    ZunoLiveConfig::resetSharedForTesting();
    ui::Application::shared().reset();
    ui::Screen::main().reset();
    ProgressHUD::resetSharedForTesting();
    started_ = sim_.start(0, &error_);
    state_ = sitesim::ServiceSites::install(sim_.http());
    sitesim::CaptchaSite::install(sim_.http(), state_, captchaOnEveryLogin);
    ZunoServiceHosts::setSiteOriginForTesting(sim_.origin());
    ZunoLiveConfig::sharedConfig().setHasReachableNetwork(true);
  }
  ~ZunoShellTestSite() {
    ZunoServiceHosts::setSiteOriginForTesting(std::nullopt);
    sim_.stop();
    ProgressHUD::resetSharedForTesting();
    ui::Application::shared().reset();
    ZunoLiveConfig::resetSharedForTesting();
    base::UserDefaults::resetSharedInstancesForTesting(false);
    base::AppFolders::setHome({});
  }
  ZunoShellTestSite(const ZunoShellTestSite&) = delete;
  ZunoShellTestSite& operator=(const ZunoShellTestSite&) = delete;

  bool started() const { return started_; }
  // The site goes away (its port closes); the client keeps pointing at it.
  void stopSite() { sim_.stop(); }
  const std::string& error() const { return error_; }
  sitesim::HttpServer& http() { return sim_.http(); }
  sitesim::SiteState& state() { return *state_; }
  std::shared_ptr<sitesim::SiteState> statePtr() { return state_; }
  const std::filesystem::path& home() const { return home_.path(); }

  // A session of the demo anchor opened on the site: its access key.
  std::string openDemoSession() {
    std::lock_guard lock(state_->mutex());
    auto* account = state_->accountByName(sitesim::SiteState::kDemoUser);
    return state_->openSession(account->mid, static_cast<int64_t>(::time(nullptr)));
  }

  static bool waitFor(const std::function<bool()>& predicate, double seconds = 10) {
    return base::RunLoop::main().runUntil(predicate, seconds);
  }

 private:
  testsupport::TempDir home_;
  sitesim::SiteSim sim_;
  std::shared_ptr<sitesim::SiteState> state_;
  bool started_ = false;
  std::string error_;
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
