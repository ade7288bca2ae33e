/*
 * Builds one test's world from Options and takes it down again in reverse. The constructor starts
 * the manual clock, points the app home at a temporary folder, resets the shared stores, sets up
 * the screen and key window, starts the site simulator and installs the navigator. The destructor
 * undoes these steps and calls resetShared() a second time. restart() repeats only the store part
 * of those resets, leaves the UI alone, and lets the caller choose whether settings are
 * synchronized first.
 */
#include "tests/support/ZunoTestEnvironment.h"

#include "model/ZunoLiveConfig.h"
#include "model/ZunoPlayerBaseConfig.h"
#include "model/ZunoServiceHosts.h"
#include "navigation/ZunoNavigator.h"
#include "platform/base/AppFolders.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/FontRegistry.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "service/ZunoReachability.h"
#include "service/ZunoReportBase.h"
#include "service/ZunoReportDelay.h"
#include "service/ZunoReportForce.h"
#include "site-sim/CaptchaSite.h"
#include "uikit/ProgressHUD.h"
#include "uikit/ZunoFont.h"

ZunoTestEnvironment::ZunoTestEnvironment() : ZunoTestEnvironment(Options()) {}

ZunoTestEnvironment::ZunoTestEnvironment(Options options) : options_(std::move(options)) {
  if (options_.manualClockAt)
    clock_ = std::make_unique<base::ScopedManualClock>(*options_.manualClockAt);
  // The home is set before the first reset, the order the class promises for the way in.
  base::AppFolders::setHome(home_.path());
  resetShared();
  if (options_.ui != Options::Ui::None && options_.screen)
    ui::Screen::main().configure(*options_.screen, 2);
  if (options_.ui == Options::Ui::KeyWindow)
    makeKeyWindow();

  if (options_.site != Options::Site::None) {
    sim_ = std::make_unique<sitesim::SiteSim>();
    // A failed start is recorded, not thrown: construction goes on, and fixtures check
    // siteStarted() and siteError().
    siteStarted_ = sim_->start(0, &siteError_);
    if (options_.site == Options::Site::Services) {
      state_ = sitesim::ServiceSites::install(*sim_);
      sitesim::CaptchaSite::install(sim_->http(), state_, options_.captchaOnEveryLogin);
    }
    // Set for Bare and Services alike; only Services also marks the network reachable.
    ZunoServiceHosts::setSiteOriginForTesting(sim_->origin());
    if (options_.site == Options::Site::Services)
      ZunoLiveConfig::sharedConfig().setHasReachableNetwork(true);
  }
  if (options_.navigator)
    ZunoNavigator::setShared(options_.navigator);
}

ZunoTestEnvironment::~ZunoTestEnvironment() {
  // The navigator and the site origin are cleared before the simulator stops, and the simulator
  // stops before the UI and stores are reset.
  if (options_.navigator)
    ZunoNavigator::setShared(nullptr);
  if (sim_) {
    ZunoServiceHosts::setSiteOriginForTesting(std::nullopt);
    sim_->stop();
  }
  if (options_.ui != Options::Ui::None) {
    ProgressHUD::resetSharedForTesting();
    // Timed hides and delayed starts still pending belong to this test: let them fall due now
    // (with no HUD left) rather than in the next test.
    if (clock_)
      clock_->advance(60);
    if (window_)
      window_->setHidden(true);
    window_.reset();
  }
  // The second reset, so that the next test finds the shared objects just as this one did.
  resetShared();
  // The app's font converted into this home goes with it.
  gfx::FontRegistry::forgetFilesUnderForTesting(home_.path());
  // Cleared last, after the fonts converted under the home are forgotten.
  base::AppFolders::setHome({});
}

void ZunoTestEnvironment::resetShared() {
  if (options_.ui != Options::Ui::None) {
    ProgressHUD::resetSharedForTesting();
    ui::Application::shared().reset();
    ui::Screen::main().reset();
  }
  if (options_.resetReports) {
    ZunoReportForce::resetSharedForTesting();
    ZunoReportDelay::resetSharedForTesting();
    ZunoReportBase::resetHeaderForTesting();
    ZunoReachability::resetSharedForTesting();
  }
  if (options_.resetAppFont)
    ZunoFont::reset();
  ZunoLiveConfig::resetSharedForTesting();
  ZunoPlayerBaseConfig::resetSharedForTesting();
  // false: values not yet written are dropped rather than saved into the home.
  base::UserDefaults::resetSharedInstancesForTesting(false);
}

// Simulates a relaunch: only the report stores (with resetReports) and the settings stores are
// rebuilt. Reachability, the UI and the app font keep their state.
void ZunoTestEnvironment::restart(bool synchronizeFirst) {
  if (options_.resetReports) {
    ZunoReportForce::resetSharedForTesting();
    ZunoReportDelay::resetSharedForTesting();
    ZunoReportBase::resetHeaderForTesting();
  }
  base::UserDefaults::resetSharedInstancesForTesting(synchronizeFirst);
  ZunoLiveConfig::resetSharedForTesting();
  ZunoPlayerBaseConfig::resetSharedForTesting();
}

std::shared_ptr<ui::Window> ZunoTestEnvironment::makeKeyWindow() {
  // Replaces any earlier key window held here; the caller shares ownership of the returned one.
  window_ = std::make_shared<ui::Window>();
  window_->setBackgroundColor(gfx::Color::whiteColor());
  window_->makeKeyAndVisible();
  return window_;
}
