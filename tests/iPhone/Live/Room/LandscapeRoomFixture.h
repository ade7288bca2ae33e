/*
 * A gtest fixture that runs the landscape room controller against the simulated site. SetUp checks
 * that the site started, turns the screen to landscape right and prepares the anchor. It then
 * stubs the video core's settings and installs the scripted call source before making a key
 * window. open builds the room for the demo room id and attaches it to the window, with the figure
 * log as delegate and a handler that counts dismissals. By default it then waits until the start
 * score is known. TearDown removes the room's notifications and view before dropping it, advances
 * the clock and restores the shared services.
 */
#pragma once

// The landscape room embedded as the live container embeds it, with the simulated services, the
// manual clock and a figures log: what the landscape room tests start from.
#include <gtest/gtest.h>

#include <map>

#include "danmaku/ZunoDanmakuNotifications.h"
#include "iPhone/Live/Room/ZunoHLiveViewController.h"
#include "iUniversal/Live/ZunoLiveVideoCore.h"
#include "music/ZunoMusicPlayer.h"
#include "platform/media/MusicLibrary.h"
#include "platform/base/Clock.h"
#include "platform/media/CallCenter.h"
#include "platform/gfx/ImageCompare.h"
#include "platform/media/AudioSession.h"
#include "service/ZunoReportDelay.h"
#include "uikit/ZunoImageAlertView.h"
#include "site-sim/JsonEnvelope.h"
#include "model/ZunoLiveConfig.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "tests/iPhone/Live/Room/RoomTestSite.h"
#include "tests/support/ZunoTestEnvironment.h"
#include "uikit/ProgressHUD.h"

namespace landscapetest {

using sitesim::JsonEnvelope;
using sitesim::SiteState;

class LandscapeRoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT here ends SetUp at once and prints the site's error, and the test body does not
    // run.
    ASSERT_TRUE(site_.started()) << site_.error();
    ui::Screen::main().setOrientation(ui::InterfaceOrientation::LandscapeRight);
    prepareAnchor(site_.state(), "rtmp://127.0.0.1:1/live/key", false);
    ZunoLiveVideoCore::setSettingsProvider([] { return ZunoLiveVideoCore::SettingsInputs{}; });
    media::CallCenter::setSource(calls_);
    window_ = std::make_shared<ui::Window>(ui::Screen::main().bounds());
    window_->makeKeyAndVisible();
  }
  void TearDown() override {
    // A test may never call open, so room_ can still be null here.
    if (room_) {
      room_->removeBaseNotifications();
      room_->view()->removeFromSuperview();
    }
    room_.reset();
    // The manual clock moves five seconds on only after the room is released, and before the
    // shared video, music and call services are.
    clock_.advance(5);
    media::CallCenter::setSource(nullptr);
    ZunoLiveVideoCore::sharedinstance()->LiveRelease();
    ZunoLiveVideoCore::setSettingsProvider(nullptr);
    ZunoMusicPlayer::sharedMusicManager().releaseMusicPlayer();
    window_->setHidden(true);
  }

  // The landscape room embedded as the live container does it, once its start figures are in.
  void open(bool waitForStart = true) {
    room_ = ZunoHLiveViewController::make();
    auto item = std::make_shared<ZunoLiveItem>();
    item->room_id = std::to_string(SiteState::kDemoRoomId);
    room_->setLiveItem(item);
    room_->view()->setFrame(window_->bounds());
    window_->addSubview(room_->view());
    room_->setDelegate(log_);
    room_->addBaseNotifications();
    // Captures this; TearDown drops the room while the fixture is still alive.
    room_->setDismissHandler([this] { ++dismissals_; });
    window_->layoutIfNeeded();
    if (waitForStart) {
      // Inside a void helper, a failed ASSERT only returns from open; the calling test goes on
      // unless it checks for fatal failures itself.
      ASSERT_TRUE(site_.waitFor([&] { return room_->startScoreKnown(); }));
    }
  }

  size_t closeRoomCalls() { return site_.closeRoomCalls(); }
  static size_t endReports() { return RoomSite::reportsOf("castnova_end_push"); }
  void gain(int64_t fans, int64_t points) { site_.gain(fans, points); }
  bool waitForDeliveries(size_t count) {
    // Done once the figure log holds at least count deliveries, so extra deliveries do not fail
    // the wait.
    return site_.waitFor([&] { return log_->deliveries.size() >= count; });
  }
  static void post(const char* name, base::Value info = base::Value::dictionary()) {
    base::NotificationCenter::defaultCenter().post(name, nullptr, std::move(info));
  }

  // Members initialise in declaration order: env_ first, then site_, which is built on it, then
  // clock_, which binds to env_'s clock. Reordering them would hand site_ or clock_ an unbuilt
  // environment.
  ZunoTestEnvironment env_{roomOptions()};
  RoomSite site_{env_};
  base::ManualClock& clock_ = env_.clock();
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<ZunoHLiveViewController> room_;
  std::shared_ptr<FigureLog> log_ = std::make_shared<FigureLog>();
  std::shared_ptr<ScriptedCalls> calls_ = std::make_shared<ScriptedCalls>();
  int dismissals_ = 0;
};

}  // namespace landscapetest
