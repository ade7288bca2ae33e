#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "broadcast/ZunoLiveVideoCore.h"
#include "danmaku/ZunoDanmakuNotifications.h"
#include "music/ZunoMusicPlayer.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "site-sim/CommentServerV2.h"
#include "tests/room/RoomTestSite.h"

// A broadcasting room of either orientation embedded as the live container embeds it, against
// the simulated services on the manual clock, with the demo anchor logged in, scripted phone
// calls and a log of the figures the room delivers: what the room tests start from.
template <typename Room>
class RoomFixture : public ::testing::Test {
 public:
  // The screen turned to the room's orientation, the anchor set up and a key window.
  void setUpRoom(bool vertical) {
    ASSERT_TRUE(site_.started()) << site_.error();
    ui::Screen::main().setOrientation(vertical ? ui::InterfaceOrientation::Portrait
                                               : ui::InterfaceOrientation::LandscapeRight);
    prepareAnchor(site_.state(), silentIngest(), vertical);
    media::CallCenter::setSource(calls_);
    window_ = std::make_shared<ui::Window>(ui::Screen::main().bounds());
    window_->makeKeyAndVisible();
  }
  void tearDownRoom() {
    if (room_) {
      room_->removeBaseNotifications();
      room_->view()->removeFromSuperview();
    }
    room_.reset();
    if (ui::Keyboard::shared().isVisible())
      ui::Keyboard::shared().hide();
    clock_.advance(5);
    media::CallCenter::setSource(nullptr);
    ZunoLiveVideoCore::sharedinstance()->setWaterMarkView(nullptr);
    ZunoLiveVideoCore::sharedinstance()->LiveRelease();
    ZunoMusicPlayer::sharedMusicManager().releaseMusicPlayer();
    window_->setHidden(true);
  }
  // Embeds `room` for the demo room, as the container does, and waits for its start figures.
  void embed(std::shared_ptr<Room> room, bool waitForStart) {
    room_ = std::move(room);
    auto item = std::make_shared<ZunoLiveItem>();
    item->room_id = std::to_string(sitesim::SiteState::kDemoRoomId);
    item->mid = std::to_string(sitesim::SiteState::kDemoMid);
    if (commentPort_ != 0) {
      item->cmt = "127.0.0.1";
      item->cmtPort = std::to_string(commentPort_);
    }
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

  // The room told it is on the air, once the kit has told its own first state: the kit connects
  // to an ingest that never answers, and its "connecting" must not come after and stay on
  // screen (it comes from the kit's thread whenever that thread gets to it).
  void tellPushing() {
    ASSERT_TRUE(site_.waitFor([&] {
      auto state = room_->stateView();
      return state && state->connectStateLbl()->text() == "连接中..";
    }));
    room_->LiveConnectionStatusChanged(2);
  }

  size_t closeRoomCalls() { return site_.closeRoomCalls(); }
  static size_t endReports() { return RoomSite::reportsOf("castnova_end_push"); }
  // Fans and points gained on the site since now.
  void gain(int64_t fans, int64_t points) { site_.gain(fans, points); }
  bool waitForDeliveries(size_t count) {
    return site_.waitFor([&] { return log_->deliveries.size() >= count; });
  }
  // Posts on the default centre.
  void post(const char* name, base::Value info = base::Value::dictionary()) {
    base::NotificationCenter::defaultCenter().post(name, nullptr, std::move(info));
  }
  // What the room's own comment connection hears (see roomConnectionReceives).
  void receive(const ZunoRoomEvent& event) {
    ASSERT_TRUE(room_) << "open() the room first";
    roomConnectionReceives(*room_, event);
  }

  // ---- the site's "PREPARING": the site tells the room it took it off the air -------------------

  // The room's broadcast as the site has it: the comment servers up, the room's meta naming the
  // second version's, and the room live on the site (its go-live answered).
  void goLiveOnTheSite() {
    auto& sim = env_.sim();
    std::string error;
    if (!sim.commentV2().isRunning()) {
      ASSERT_TRUE(sim.startCommentServers(0, 0, &error)) << error;
    }
    commentPort_ = sim.commentV2().port();
    ASSERT_TRUE(site_.liveStatus("1"));
  }
  // Opens a new room whose comment connection has joined the site's server, alone in the room
  // there (an earlier room's has gone).
  void openJoined() {
    auto& server = env_.sim().commentV2();
    const size_t greeted = server.greetingCount();
    embed(std::make_shared<Room>(), true);
    ASSERT_TRUE(
        site_.waitFor([&] { return server.greetingCount() > greeted && server.openCount() == 1; }));
  }
  // A case of a table starts afresh: no HUD, no figures, no dismissal, no requests.
  void startCase() {
    ProgressHUD::dismissWithoutAnimation();
    log_->deliveries.clear();
    dismissals_ = 0;
    site_.http().clearRequests();
  }
  // And ends with the room gone: its stream released (without a close of its own) and its tips.
  void endCase() {
    if (!room_->hasTornDown()) {
      room_->liveCore()->releaseLive();
      room_->liveCore()->releaseCore();
    }
    room_->removeBaseNotifications();
    room_->view()->removeFromSuperview();
    for (const auto& view : window_->subviews())
      if (std::dynamic_pointer_cast<ZunoImageAlertView>(view))
        view->removeFromSuperview();
    clock_.advance(1);
  }

  // A close the app did not make (a second anchor's, or its own that came late) takes the room
  // off the air while it is on it: the room learns it from the site, on its connection or as the
  // connection joins, and ends its own way: "直播间已关闭，推流已停止", the figures, the teardown
  // and the dismissal 0.5 s later.
  void aCloseFromElsewhereEndsTheRoomItsOwnWay() {
    struct Case {
      const char* name;
      bool beforeJoining;
    };
    for (const Case& c : {Case{"on the air, its connection joined", false},
                          Case{"landing before its connection joined", true}}) {
      SCOPED_TRACE(c.name);
      startCase();
      ASSERT_NO_FATAL_FAILURE(goLiveOnTheSite());
      if (c.beforeJoining) {
        ASSERT_TRUE(site_.liveStatus("0"));
      }
      ASSERT_NO_FATAL_FAILURE(openJoined());
      if (!c.beforeJoining) {
        clock_.advance(2);
        ASSERT_TRUE(site_.liveStatus("0"));
      }
      ASSERT_TRUE(site_.waitFor([&] { return !log_->deliveries.empty(); }))
          << "the room heard nothing of it";
      EXPECT_EQ(hudText(), ZunoBaseLiveViewController::kPreparingText);
      clock_.advance(ZunoBaseLiveViewController::kPreparingDelay - 0.01);
      EXPECT_EQ(dismissals_, 0);
      clock_.advance(0.02);
      EXPECT_TRUE(room_->hasTornDown());
      EXPECT_EQ(dismissals_, 1);
      EXPECT_TRUE(waitForDeliveries(2));
      // The room's own teardown closes the room once more, as each end does.
      EXPECT_TRUE(site_.waitFor([&] { return closeRoomCalls() == 2; }));
      site_.waitFor([&] { return log_->deliveries.size() > 2; }, 0.5);
      EXPECT_EQ(log_->deliveries.size(), 2u);
      endCase();
    }
  }

  // The site's "PREPARING" in answer to the room's own close, once the room's own end has begun
  // (the anchor's stop, the network tip's "关闭直播", a quit, a cut-off or a locked room),
  // changes nothing on the screen: no second HUD, no second figures, no second close. A quit
  // leaves the comment connection open while the app waits for its close, so the answer reaches
  // the room; the other ends release the connection as their close leaves.
  void aPreparingAnsweringTheRoomsOwnCloseChangesNothing() {
    struct Case {
      const char* name;
      std::function<void(RoomFixture&)> end;
      size_t deliveries;
      int dismissals;
    };
    // The alert of `tag`, answered with its first button or its last.
    auto answer = [](RoomFixture& t, int64_t tag, bool first) {
      t.clock_.advance(0);
      auto alert = askingAlert(*t.window_, tag);
      ASSERT_TRUE(alert);
      if (first)
        alert->optionClick();
      else
        alert->closeLiveClick();
    };
    const Case cases[] = {
        {"断开直播 in the stop alert",
         [&](RoomFixture& t) {
           t.room_->stopPushLiveStream();
           answer(t, ZunoBaseLiveViewController::kStopAlertType, true);
         },
         2, 1},
        {"关闭直播 in the no-network tip",
         [&](RoomFixture& t) {
           t.room_->checkLiveNetwork(net::ReachabilityStatus::None);
           answer(t, ZunoBaseLiveViewController::kNetworkTipTag, false);
         },
         2, 1},
        {"a quit", [](RoomFixture& t) { t.post(ui::kApplicationWillTerminateNotification); }, 0, 0},
        {"a cut-off", [](RoomFixture& t) { t.receive(roomCommand<ZunoCuttingOff>("x")); }, 2, 0},
        {"a locked room", [](RoomFixture& t) { t.receive(roomCommand<ZunoLockingRoom>("x")); }, 2,
         0},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      startCase();
      ASSERT_NO_FATAL_FAILURE(goLiveOnTheSite());
      ASSERT_NO_FATAL_FAILURE(openJoined());
      size_t answers = 0;
      auto& center = base::NotificationCenter::defaultCenter();
      base::ObserverToken heard(
          center, center.addObserver(&answers, ZunoWebLiveRoomCutOffNotification, nullptr,
                                     [&](const base::Notification&) { ++answers; }));
      clock_.advance(2);
      c.end(*this);
      // Past the closing HUD's 0.3 s: the close has left.
      clock_.advance(0.5);
      ASSERT_TRUE(site_.waitFor([&] { return !site_.roomLive(); })) << "the close reached the site";
      if (std::string(c.name) == "a quit") {
        ASSERT_TRUE(site_.waitFor([&] { return answers > 0; })) << "the answer reached the app";
      }
      clock_.advance(0);
      EXPECT_NE(hudText(), ZunoBaseLiveViewController::kPreparingText);
      // Past the 0.5 s a "PREPARING" waits to tear down; the end figures' second delivery has
      // come, and a third would have.
      clock_.advance(1);
      if (c.deliveries > 0) {
        EXPECT_TRUE(waitForDeliveries(c.deliveries));
      }
      site_.waitFor([&] { return log_->deliveries.size() > c.deliveries; }, 0.5);
      EXPECT_NE(hudText(), ZunoBaseLiveViewController::kPreparingText);
      EXPECT_EQ(log_->deliveries.size(), c.deliveries);
      EXPECT_EQ(closeRoomCalls(), 1u);
      EXPECT_EQ(dismissals_, c.dismissals);
      endCase();
    }
  }

  ZunoTestEnvironment env_{roomOptions()};
  RoomSite site_{env_};
  base::ManualClock& clock_ = env_.clock();
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<Room> room_;
  std::shared_ptr<FigureLog> log_ = std::make_shared<FigureLog>();
  std::shared_ptr<ScriptedCalls> calls_ = std::make_shared<ScriptedCalls>();
  int dismissals_ = 0;
  // The comment server the room's meta names, as the container hands it on; 0: none, and the
  // room opens no comment connection.
  uint16_t commentPort_ = 0;
};
