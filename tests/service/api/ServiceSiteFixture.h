#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/ZunoServiceHosts.h"
#include "request/ZunoApiV2Helper.h"
#include "service/ZunoApi.h"
#include "site-sim/ServiceSites.h"
#include "site-sim/SiteCommon.h"
#include "site-sim/SiteSim.h"
#include "tests/service/ZunoTestHome.h"
#include "tests/support/SlowBuild.h"

// The simulated services on loopback with every site of the client pointed at them, a fresh
// settings home, a reachable network and the demo anchor logged in.
class ServiceSiteFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(sim.start(0, &error)) << error;
    state = sitesim::ServiceSites::install(sim.http());
    ZunoServiceHosts::setSiteOriginForTesting(sim.origin());
    // The app's own time-out of a request, stretched as the tests' waits are: a reply of megabytes
    // read by an instrumented client on a busy machine takes longer than the app's 15 s, and would
    // be told as a time-out where it was only slow.
    ZunoApi::setTimeoutInterval(15 * testsupport::kSlowBuild);
    ZunoLiveConfig& config = ZunoLiveConfig::sharedConfig();
    config.setHasReachableNetwork(true);
    {
      std::lock_guard lock(state->mutex());
      accessKey = state->openSession(sitesim::SiteState::kDemoMid, sitesim::SiteCommon::now());
    }
    config.setAccessKey(accessKey);
    config.setMid(std::to_string(sitesim::SiteState::kDemoMid));
    config.setLiveRoomId(std::to_string(sitesim::SiteState::kDemoRoomId));
  }
  void TearDown() override {
    ZunoApi::setTimeoutInterval(15);
    ZunoServiceHosts::setSiteOriginForTesting(std::nullopt);
    sim.stop();
  }

  ZunoTestHome home;
  sitesim::SiteSim sim;
  std::shared_ptr<sitesim::SiteState> state;
  std::string accessKey;
};
