#pragma once

#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "broadcast/ZunoLiveCore.h"
#include "broadcast/ZunoLiveVideoCore.h"
#include "danmaku/ZunoRoomEventNotices.h"
#include "live_container/ZunoBaseLiveViewDelegate.h"
#include "live_container/ZunoLiveViewDelegate.h"
#include "model/ZunoLiveConfig.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/media/CallCenter.h"
#include "platform/ui/Application.h"
#include "room/ZunoBaseLiveViewController.h"
#include "service/ZunoReportDelay.h"
#include "site-sim/SiteState.h"
#include "tests/support/SlowBuild.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZunoTestEnvironment.h"
#include "tests/tools/site-sim/RawClient.h"
#include "uikit/ProgressHUD.h"
#include "uikit/ZunoImageAlertView.h"

// What the room tests against the simulator share: the figure log a room delivers to, scripted
// phone calls, the world's options (settings, UI, reports, the simulated services and the manual
// clock) and the simulator's side of a room.

// The HUD's text while it is shown, else "".
// What the room's own comment connection hears: posted on the default centre as its
// notifications for the pages that show it, and told to the room's live core, as the
// connection does.
inline void roomConnectionReceives(ZunoBaseLiveViewController& room, const ZunoRoomEvent& event) {
  for (const auto& notice : ZunoRoomEventNotices(event))
    base::NotificationCenter::defaultCenter().post(notice.name, nullptr, notice.userInfo.get());
  if (room.liveCore())
    room.liveCore()->onRoomEvent(event);
}

// A server command for the room with its "msg" text, as the connection types it.
template <typename Command>
ZunoRoomEvent roomCommand(const char* msg) {
  return Command{{base::Value::dictionary({{"msg", msg}})}};
}

inline std::string hudText() {
  auto label = ProgressHUD::shared()->label();
  return label && ProgressHUD::shared()->alpha() > 0 ? label->text() : std::string();
}

// The alert of `tag` in the window that still asks its question: not one shrinking away after
// its button was pressed. Null when there is none.
inline std::shared_ptr<ZunoImageAlertView> askingAlert(const ui::View& window, int64_t tag) {
  for (const auto& view : window.subviews()) {
    auto alert = std::dynamic_pointer_cast<ZunoImageAlertView>(view);
    if (alert && alert->tag() == tag && !alert->isLeaving())
      return alert;
  }
  return nullptr;
}

// A push address where nothing listens: the kit fails at once (state 1, then 4).
inline constexpr const char* kRefusedIngest = "rtmp://127.0.0.1:1/live/key";

// A push address on loopback that takes the connection and never answers, for the whole test
// program: with prepareAnchor's connect time-out the kit stays connecting (state 1) until the
// session is released (which cuts a connect off at once), so no push failure and no tip comes
// on its own. A stop while connecting waits for that connect: tests of the kit's states use
// kRefusedIngest.
inline std::string silentIngest() {
  static const std::string url = [] {
    int port = 0;
    const int fd = testsupport::listenOnLoopback(64, &port);  // kept open, never accepted
    return fd < 0 ? std::string(kRefusedIngest)
                  : "rtmp://127.0.0.1:" + std::to_string(port) + "/live/key";
  }();
  return url;
}

// The demo anchor logged in on the site, the live kit without capture devices and without
// reconnecting on its own, and a broadcast of scene type 200 to `rtmpUrl` in the orientation
// asked for.
inline void prepareAnchor(sitesim::SiteState& state, const std::string& rtmpUrl, bool vertical) {
  media::LiveSessionOptions kit;
  kit.useCaptureDevices = false;
  kit.reconnectCount = 0;
  kit.connectTimeoutSeconds = 3600;
  ZunoLiveVideoCore::setSessionOptions(kit);
  ui::Application::shared().setStatusBarOrientation(
      vertical ? ui::InterfaceOrientation::Portrait : ui::InterfaceOrientation::LandscapeRight);
  auto& config = ZunoLiveConfig::sharedConfig();
  {
    std::lock_guard lock(state.mutex());
    auto* account = state.accountByName(sitesim::SiteState::kDemoUser);
    config.setAccessKey(state.openSession(account->mid, static_cast<int64_t>(::time(nullptr))));
    config.setMid(std::to_string(account->mid));
    config.setLiveRoomId(std::to_string(account->roomId));
  }
  config.setRtmpUrl(rtmpUrl);
  config.setIsLiveVertical(vertical);
  config.setClearType(200);
}

// A "SEND_GIFT" command as the comment connection hands it on.
inline ZunoGiftMessage giftMessage(const char* name,
                                   int64_t num,
                                   int64_t combo,
                                   const char* who = "观众") {
  return {base::Value::dictionary({{"cmd", "SEND_GIFT"},
                                   {"data", base::Value::dictionary({{"giftName", name},
                                                                     {"num", num},
                                                                     {"super", combo},
                                                                     {"uname", who},
                                                                     {"giftId", 1},
                                                                     {"price", 100},
                                                                     {"rcost", 1},
                                                                     {"uid", 7}})}})};
}

class FigureLog : public ZunoBaseLiveViewDelegate {
 public:
  void userLiveShowStopedWithData(const ZunoEndFigures& figures) override {
    deliveries.push_back(figures);
  }
  std::vector<ZunoEndFigures> deliveries;
};

// The prepare screen's side of the live container: every figure delivery it hears.
class PrepareLog : public ZunoLiveViewDelegate {
 public:
  void userLiveStopedWithData(const ZunoEndFigures& figures) override {
    deliveries.push_back(figures);
  }
  std::vector<ZunoEndFigures> deliveries;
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

inline ZunoTestEnvironment::Options roomOptions() {
  ZunoTestEnvironment::Options options;
  options.ui = ZunoTestEnvironment::Options::Ui::Reset;
  options.screen = gfx::Size{375, 667};
  options.manualClockAt = 1767225600.0;
  options.resetReports = true;
  options.site = ZunoTestEnvironment::Options::Site::Services;
  return options;
}

// The world of a real-time broadcast to a local ingest: a key window, real clocks.
inline ZunoTestEnvironment::Options broadcastOptions() {
  ZunoTestEnvironment::Options options;
  options.ui = ZunoTestEnvironment::Options::Ui::KeyWindow;
  options.screen = gfx::Size{375, 667};
  options.resetReports = true;
  options.site = ZunoTestEnvironment::Options::Site::Services;
  return options;
}

class RoomSite {
 public:
  explicit RoomSite(ZunoTestEnvironment& env) : env_(env) {}
  bool started() const { return env_.siteStarted(); }
  const std::string& error() const { return env_.siteError(); }
  sitesim::HttpServer& http() { return env_.http(); }
  sitesim::SiteState& state() { return *env_.siteState(); }
  std::string openDemoSession() {
    std::lock_guard lock(state().mutex());
    auto* account = state().accountByName(sitesim::SiteState::kDemoUser);
    return state().openSession(account->mid, static_cast<int64_t>(::time(nullptr)));
  }
  static bool waitFor(const std::function<bool()>& predicate, double seconds = 10) {
    return testsupport::waitFor(predicate, seconds);
  }
  // The demo room's go-live (status "1") or close ("0") sent straight to the site, as an app
  // signs it, but not by the app under test (a second anchor's, one that came late): whether
  // the site took it.
  bool liveStatus(const char* status) {
    const std::string reply = sitesimtest::signedRequest(
        env_.sim().httpPort(), "GET", "/live/assistant/live_status_mng", openDemoSession(),
        {{"roomId", std::to_string(sitesim::SiteState::kDemoRoomId)}, {"status", status}});
    return reply.find(R"("code":0)") != std::string::npos;
  }
  bool roomLive() {
    std::lock_guard lock(state().mutex());
    return state().rooms.at(sitesim::SiteState::kDemoRoomId).live;
  }
  // Requests that closed the room on the site (status 0).
  size_t closeRoomCalls() {
    size_t count = 0;
    for (const auto& request : http().requestsTo("/live/assistant/live_status_mng"))
      for (const auto& [key, value] : request.query)
        if (key == "status" && value == "0")
          ++count;
    return count;
  }
  static size_t reportsOf(const std::string& event) {
    size_t count = 0;
    for (const auto& record : ZunoReportDelay::sharedReport()->sendingReports())
      if (record.find(event) != std::string::npos)
        ++count;
    return count;
  }
  // Fans and points gained on the site since now.
  void gain(int64_t fans, int64_t points) {
    std::lock_guard lock(state().mutex());
    auto& room = state().roomOf(*state().accountByName(sitesim::SiteState::kDemoUser));
    room.fans += fans;
    room.points = std::to_string(base::Value(room.points).intValue() + points);
  }

 private:
  ZunoTestEnvironment& env_;
};
