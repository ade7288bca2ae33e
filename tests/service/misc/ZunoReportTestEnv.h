#pragma once

#include <memory>
#include <string>

#include "model/ZunoLiveConfig.h"
#include "platform/base/Clock.h"
#include "service/ZunoReachability.h"
#include "service/ZunoReportBase.h"
#include "service/ZunoReportDelay.h"
#include "service/ZunoReportForce.h"
#include "tests/service/ZunoTestHome.h"
#include "tests/service/misc/ScriptedReachabilitySource.h"

// What the report stores need around them: a manual clock at 2016-12-01 09:30:00 in Shanghai
// (01:30 UTC), a fresh app home, reachability as the test sets it (Wi-Fi to begin with), build
// version "1.2", and no store, header or reachability left from an earlier test.
class ZunoReportTestEnv {
 public:
  static constexpr double kStart = 1480555800.0;

  ZunoReportTestEnv() : previousVersion_(ZunoLiveConfig::appVersion()) {
    ZunoReachability::setMonitorSourceFactory(
        [line = line_] { return std::make_unique<ScriptedReachabilitySource>(line); });
    ZunoReachability::setInitialStatusProvider([] { return 2u; });
    ZunoLiveConfig::setBundleVersion("1.2");
  }
  ~ZunoReportTestEnv() {
    ZunoReachability::setMonitorSourceFactory(nullptr);
    ZunoReachability::setInitialStatusProvider(nullptr);
    ZunoLiveConfig::setBundleVersion(previousVersion_);
  }
  ZunoReportTestEnv(const ZunoReportTestEnv&) = delete;
  ZunoReportTestEnv& operator=(const ZunoReportTestEnv&) = delete;

  // 0 none, 1 mobile data, 2 Wi-Fi.
  void setNetwork(uint32_t status) { ZunoReachability::reachability().setStatus(status); }
  void advance(double seconds) { home_.advance(seconds); }
  base::ManualClock& clock() { return home_.clock(); }
  ZunoTestHome& home() { return home_; }
  // A new launch: stores and settings are read from disk again.
  void relaunch() { home_.restart(true); }

 private:
  static ZunoTestEnvironment::Options options() {
    ZunoTestEnvironment::Options o;
    o.manualClockAt = kStart;
    o.resetReports = true;
    return o;
  }

  ZunoTestHome home_{options()};
  std::shared_ptr<ScriptedReachabilitySource::Line> line_ =
      std::make_shared<ScriptedReachabilitySource::Line>();
  std::string previousVersion_;
};
