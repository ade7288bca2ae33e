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
#include "tests/support/ZunoTestEnvironment.h"
#include "uikit/ProgressHUD.h"

namespace landscapetest {

using sitesim::JsonEnvelope;
using sitesim::SiteState;

inline std::string hudText() {
  auto label = ProgressHUD::shared()->label();
  return label && ProgressHUD::shared()->alpha() > 0 ? label->text() : std::string();
}

class FigureLog : public ZunoBaseLiveViewDelegate {
 public:
  void userLiveShowStopedWithData(const base::Value& figures) override {
    deliveries.push_back(figures);
  }
  std::vector<base::Value> deliveries;
};

class ScriptedCalls : public media::CallEventSource {
 public:
  bool start(Callback onEvent) override {
    callback = std::move(onEvent);
    return true;
  }
  void stop() override { callback = nullptr; }
  Callback callback;
};

// The world of a room test: settings, UI, report stores, the simulated services and the manual
// clock, with the demo anchor logged in.
inline ZunoTestEnvironment::Options roomOptions() {
  ZunoTestEnvironment::Options options;
  options.ui = ZunoTestEnvironment::Options::Ui::Reset;
  options.screen = gfx::Size{375, 667};
  options.manualClockAt = 1767225600.0;
  options.resetReports = true;
  options.site = ZunoTestEnvironment::Options::Site::Services;
  return options;
}

// What the room tests use of the simulator.
class RoomSite {
 public:
  explicit RoomSite(ZunoTestEnvironment& env) : env_(env) {}
  bool started() const { return env_.siteStarted(); }
  const std::string& error() const { return env_.siteError(); }
  sitesim::HttpServer& http() { return env_.http(); }
  sitesim::SiteState& state() { return *env_.siteState(); }
  std::string openDemoSession() {
    std::lock_guard lock(state().mutex());
    auto* account = state().accountByName(SiteState::kDemoUser);
    return state().openSession(account->mid, static_cast<int64_t>(::time(nullptr)));
  }
  static bool waitFor(const std::function<bool()>& predicate, double seconds = 10) {
    return base::RunLoop::main().runUntil(predicate, seconds);
  }

 private:
  ZunoTestEnvironment& env_;
};

class LandscapeRoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.started()) << site_.error();
    ui::Screen::main().setOrientation(ui::InterfaceOrientation::LandscapeRight);
    media::LiveSessionOptions options;
    options.useCaptureDevices = false;
    options.reconnectCount = 0;
    ZunoLiveVideoCore::setSessionOptions(options);
    ZunoLiveVideoCore::setSettingsProvider([] { return ZunoLiveVideoCore::SettingsInputs{}; });
    ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::LandscapeRight);
    auto& config = ZunoLiveConfig::sharedConfig();
    config.setAccessKey(site_.openDemoSession());
    config.setMid(std::to_string(SiteState::kDemoMid));
    config.setLiveRoomId(std::to_string(SiteState::kDemoRoomId));
    config.setRtmpUrl(std::string("rtmp://127.0.0.1:1/live/key"));
    config.setIsLiveVertical(false);
    config.setClearType(200);
    media::CallCenter::setSource(calls_);
    window_ = std::make_shared<ui::Window>(ui::Screen::main().bounds());
    window_->makeKeyAndVisible();
  }
  void TearDown() override {
    if (room_) {
      room_->removeBaseNotifications();
      room_->view()->removeFromSuperview();
    }
    room_.reset();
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
    room_->setDismissHandler([this] { ++dismissals_; });
    window_->layoutIfNeeded();
    if (waitForStart) {
      ASSERT_TRUE(site_.waitFor([&] { return room_->startScoreKnown(); }));
    }
  }

  size_t closeRoomCalls() {
    size_t count = 0;
    for (const auto& request : site_.http().requestsTo("/live/assistant/live_status_mng"))
      for (const auto& [key, value] : request.query)
        if (key == "status" && value == "0")
        ++count;
    return count;
  }
  static size_t endReports() {
    size_t count = 0;
    for (const auto& record : ZunoReportDelay::sharedReport()->sendingReports())
      if (record.find("castnova_end_push") != std::string::npos)
        ++count;
    return count;
  }
  // Fans and points gained on the site since now.
  void gain(int64_t fans, int64_t points) {
    std::lock_guard lock(site_.state().mutex());
    auto& room = site_.state().roomOf(*site_.state().accountByName(SiteState::kDemoUser));
    room.fans += fans;
    room.points = std::to_string(base::Value(room.points).intValue() + points);
  }
  bool waitForDeliveries(size_t count) {
    return site_.waitFor([&] { return log_->deliveries.size() >= count; });
  }
  static void post(const char* name, base::Value info = base::Value::dictionary()) {
    base::NotificationCenter::defaultCenter().post(name, nullptr, std::move(info));
  }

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
