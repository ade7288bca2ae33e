#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Clock.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/Window.h"
#include "site-sim/ServiceSites.h"
#include "site-sim/SiteSim.h"
#include "tests/support/TestSupport.h"

class ZunoNavigator;

// One test's world, made and taken down in a single fixed order so that no test sees what
// another left behind: a temporary app home with a fresh settings store; and, as the options
// ask, the manual clock, the UI (application, main screen, HUD, a key window), the report
// stores and reachability, the site simulator on loopback with every service of the client
// pointed at it, and the process's navigator.
//
// The shared objects are reset in one order, on the way in (after the home is set) and again on
// the way out (after the navigator is cleared and the simulator stopped): HUD, application,
// screen, report stores and reachability, the app font, settings stores (the live config and
// the player's suites), user defaults. Every test fixture
// that needs a clean slate builds on this class instead of resetting by itself.
//
// Main thread only (the test thread is the main thread).
class ZunoTestEnvironment {
 public:
  struct Options {
    enum class Ui {
      None,       // the UI's shared objects are left alone
      Reset,      // application, screen and HUD back to their defaults
      KeyWindow,  // as Reset, plus a white key window (window())
    };
    enum class Site {
      None,
      Bare,      // the simulator with no routes; the test adds its own
      Services,  // the simulated services with the picture captcha, the network reachable
    };

    Ui ui = Ui::None;
    // With a UI: the main screen configured to this portrait size at scale 2.
    std::optional<gfx::Size> screen;
    // The manual clock from this wall time (seconds since 1970).
    std::optional<double> manualClockAt;
    // Report stores, their shared header and reachability reset too.
    bool resetReports = false;
    // The app font's registry, conversion queue, source file and current name reset too.
    bool resetAppFont = false;
    Site site = Site::None;
    // With Site::Services: a captcha on every login, not only after failures.
    bool captchaOnEveryLogin = true;
    // Set as the process's navigator for the test's length.
    std::shared_ptr<ZunoNavigator> navigator;
  };

  ZunoTestEnvironment();
  explicit ZunoTestEnvironment(Options options);
  ~ZunoTestEnvironment();
  ZunoTestEnvironment(const ZunoTestEnvironment&) = delete;
  ZunoTestEnvironment& operator=(const ZunoTestEnvironment&) = delete;

  // The app home.
  const std::filesystem::path& path() const { return home_.path(); }
  // A normal exit and a new launch: settings (and, with resetReports, the report stores) are
  // read from the files again (`synchronizeFirst` false: a crash that loses unwritten values).
  void restart(bool synchronizeFirst = true);

  // The key window (Ui::KeyWindow), or a new one made key.
  const std::shared_ptr<ui::Window>& window() const { return window_; }
  std::shared_ptr<ui::Window> makeKeyWindow();

  // The manual clock (only with manualClockAt).
  base::ManualClock& clock() { return clock_->clock(); }
  void advance(double seconds) { clock_->advance(seconds); }
  // Runs what the main queue has pending (posted completions, queued hides).
  void drain() { clock_->advance(0); }

  // The simulator (Site::Bare or Site::Services).
  bool siteStarted() const { return siteStarted_; }
  const std::string& siteError() const { return siteError_; }
  sitesim::SiteSim& sim() { return *sim_; }
  sitesim::HttpServer& http() { return sim_->http(); }
  // The simulated services' state (Site::Services).
  std::shared_ptr<sitesim::SiteState> siteState() const { return state_; }

 private:
  void resetShared();

  Options options_;
  testsupport::TempDir home_;
  std::unique_ptr<base::ScopedManualClock> clock_;
  std::shared_ptr<ui::Window> window_;
  std::unique_ptr<sitesim::SiteSim> sim_;
  std::shared_ptr<sitesim::SiteState> state_;
  bool siteStarted_ = false;
  std::string siteError_;
};
