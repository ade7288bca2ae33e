#pragma once

// The landscape room embedded as the live container embeds it, with the simulated services, the
// manual clock and a figures log: what the landscape room tests start from.
#include <gtest/gtest.h>

#include <map>

#include "broadcast/ZunoLiveVideoCore.h"
#include "model/ZunoLiveConfig.h"
#include "music/ZunoMusicPlayer.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/media/AudioSession.h"
#include "platform/media/CallCenter.h"
#include "platform/media/MusicLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "room/ZunoHLiveViewController.h"
#include "service/ZunoReportDelay.h"
#include "site-sim/JsonEnvelope.h"
#include "tests/room/RoomFixture.h"
#include "tests/room/RoomTestSite.h"
#include "tests/support/ZunoTestEnvironment.h"
#include "uikit/ProgressHUD.h"
#include "uikit/ZunoImageAlertView.h"

namespace landscapetest {

using sitesim::JsonEnvelope;
using sitesim::SiteState;

class LandscapeRoomTest : public RoomFixture<ZunoHLiveViewController> {
 protected:
  void SetUp() override {
    setUpRoom(false);
    // The tab panel's gesture hint belongs to the first landscape broadcast only; the tests that
    // want it ask for it.
    ZunoLiveConfig::sharedConfig().setFirstHorizontalLive(false);
    ZunoLiveVideoCore::setSettingsProvider([] { return ZunoLiveVideoCore::SettingsInputs{}; });
  }
  void TearDown() override {
    tearDownRoom();
    ZunoLiveVideoCore::setSettingsProvider(nullptr);
  }
  void open(bool waitForStart = true) { embed(ZunoHLiveViewController::make(), waitForStart); }
};

}  // namespace landscapetest
