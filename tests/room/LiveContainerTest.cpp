#include <gtest/gtest.h>

#include "broadcast/ZunoLiveVideoCore.h"
#include "live_container/ZunoLiveViewController.h"
#include "model/ZunoLiveConfig.h"
#include "music/ZunoMusicPlayer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "room/ZunoHLiveViewController.h"
#include "room/ZunoVLiveViewController.h"
#include "service/ZunoReportForce.h"
#include "site-sim/JsonEnvelope.h"
#include "site-sim/Reply.h"
#include "tests/room/RoomTestSite.h"

namespace {

using sitesim::JsonEnvelope;
using sitesim::SiteState;

class LiveContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.started()) << site_.error();
    prepareAnchor(site_.state(), silentIngest(), true);
    ZunoLiveConfig::sharedConfig().setIsFirstTopic(true);
    // What the shell installs.
    ZunoLiveViewController::setRoomMaker(
        [](bool vertical) -> std::shared_ptr<ZunoLiveRoomInterface> {
          if (vertical)
            return ZunoVLiveViewController::make();
          return ZunoHLiveViewController::make();
        });
    window_ = std::make_shared<ui::Window>(ui::Screen::main().bounds());
    window_->makeKeyAndVisible();
  }
  void TearDown() override {
    if (container_ && container_->viewController())
      container_->viewController()->removeBaseNotifications();
    container_.reset();
    env_.advance(5);
    ZunoLiveViewController::setRoomMaker(nullptr);
    ZunoLiveVideoCore::sharedinstance()->LiveRelease();
    ZunoMusicPlayer::sharedMusicManager().releaseMusicPlayer();
    window_->setHidden(true);
  }
  // The container as the prepare screen shows it, with the state of the start it made when
  // one is given.
  void show(std::shared_ptr<ZunoBroadcastState> start = nullptr) {
    container_ = std::make_shared<ZunoLiveViewController>();
    if (start)
      container_->setBroadcastState(std::move(start));
    container_->setDelegate(prepare_);
    container_->view()->setFrame(window_->bounds());
    window_->addSubview(container_->view());
  }
  std::shared_ptr<ZunoBaseLiveViewController> room() {
    return container_
               ? std::dynamic_pointer_cast<ZunoBaseLiveViewController>(container_->viewController())
               : nullptr;
  }

  ZunoTestEnvironment env_{roomOptions()};
  RoomSite site_{env_};
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<ZunoLiveViewController> container_;
  std::shared_ptr<PrepareLog> prepare_ = std::make_shared<PrepareLog>();
};

TEST_F(LiveContainerTest, OrientationFollowsTheBroadcastAtEachQuestion) {
  struct Case {
    bool vertical;
    uint32_t mask;
    ui::InterfaceOrientation preferred;
    const char* room;
  };
  const Case cases[] = {
      {true, ui::InterfaceOrientationMaskPortrait, ui::InterfaceOrientation::Portrait,
       "ZunoVLiveViewController"},
      {false, ui::InterfaceOrientationMaskLandscape, ui::InterfaceOrientation::LandscapeRight,
       "ZunoHLiveViewController"},
  };
  ZunoLiveViewController container;
  for (const auto& c : cases) {
    ZunoLiveConfig::sharedConfig().setIsLiveVertical(c.vertical);
    EXPECT_TRUE(container.shouldAutorotate());
    EXPECT_EQ(container.supportedInterfaceOrientations(), c.mask);
    EXPECT_EQ(container.preferredInterfaceOrientationForPresentation(), c.preferred);
    EXPECT_EQ(ZunoLiveViewController::makeRoom(c.vertical)->className(), c.room);
  }
  EXPECT_EQ(ui::InterfaceOrientationMaskPortrait, 2u);
  EXPECT_EQ(ui::InterfaceOrientationMaskLandscape, 24u);
}

TEST_F(LiveContainerTest, TheScreenStaysAwakeWhileTheContainerIsShown) {
  std::vector<bool> screenSaverHeld;
  auto& app = ui::Application::shared();
  app.setIdleTimerObserver([&](bool disabled) { screenSaverHeld.push_back(disabled); });
  ZunoLiveViewController container;
  container.viewWillAppear(false);
  EXPECT_TRUE(app.isIdleTimerDisabled());
  container.viewDidDisappear(false);
  EXPECT_FALSE(app.isIdleTimerDisabled());
  EXPECT_EQ(screenSaverHeld, (std::vector<bool>{false, true, false}));
  app.setIdleTimerObserver(nullptr);
}

// The site has the room on the air from the push address on. A quit while the room meta is
// still on its way (no room to close it yet) closes it all the same.
TEST_F(LiveContainerTest, AQuitBeforeTheRoomTookOverStillClosesTheRoomOnTheSite) {
  auto meta =
      JsonEnvelope::ok({{"room_id", SiteState::kDemoRoomId}, {"mid", SiteState::kDemoMid}}).reply();
  meta.delaySeconds = 2;
  site_.http().script("GET", "/live/api/room_info", meta);
  show();
  ASSERT_FALSE(container_->viewController());
  ui::Application::shared().terminate();
  auto closes = [&] {
    size_t n = 0;
    for (const auto& r : site_.http().requestsTo("/live/assistant/live_status_mng"))
      n += r.queryValue("status") == "0";
    return n;
  };
  EXPECT_TRUE(site_.waitFor([&] { return closes() == 1; }, 10));
  const auto requests = site_.http().requestsTo("/live/assistant/live_status_mng");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].queryValue("roomId"), std::to_string(SiteState::kDemoRoomId));
  EXPECT_EQ(requests[0].queryValue("type"), "1");
}

std::shared_ptr<ZunoBroadcastState> presentedStart() {
  auto start = std::make_shared<ZunoBroadcastState>(ZunoBroadcastState::Phase::Requested);
  start->moveTo(ZunoBroadcastState::Phase::Presented);
  return start;
}

// The prepare screen's start is the state the room takes over and moves to its end: one state
// from the tap to the dismissal.
TEST_F(LiveContainerTest, TheRoomMovesTheStartItTookOverToTheEnd) {
  auto start = presentedStart();
  show(start);
  EXPECT_EQ(container_->broadcastState(), start);
  ASSERT_TRUE(site_.waitFor([&] { return room() != nullptr; }, 5));
  EXPECT_EQ(start->phase(), ZunoBroadcastState::Phase::Live);
  int dismissals = 0;
  room()->setDismissHandler([&] { ++dismissals; });
  room()->endFromAnchorOrNetwork();
  EXPECT_TRUE(start->hasEnded());
  env_.advance(1);
  ASSERT_TRUE(site_.waitFor([&] { return dismissals == 1; }, 5));
  EXPECT_EQ(start->phase(), ZunoBroadcastState::Phase::Dismissed);
}

// The broadcast ends and none of the room's three closes reaches the site: the anchor is told the
// room may still be on the air (the next start closes it).
TEST_F(LiveContainerTest, AnEndWhoseClosesAreAllLostSaysTheRoomMayStillBeOnTheAir) {
  show(presentedStart());
  ASSERT_TRUE(site_.waitFor([&] { return room() != nullptr; }, 5));
  const std::string path = "/live/assistant/live_status_mng";
  site_.http().clearRequests();
  site_.http().script("GET", path, sitesim::Reply::closeConnection(), 3);
  room()->endFromAnchorOrNetwork();
  // The room closes once its closing HUD has shown its moment (the test's clock).
  env_.advance(1);
  ASSERT_TRUE(site_.waitFor(
      [&] { return hudText() == "直播间可能仍在直播：关闭未获确认，下次启动将再次关闭"; }, 40))
      << hudText();
  EXPECT_EQ(site_.http().requestsTo(path).size(), 3u);
}

// A quit while the room meta is on its way gives the start up: the site's room is closed, and
// no room comes to start a stream in an app that is quitting.
TEST_F(LiveContainerTest, AQuitBeforeTheRoomTookOverGivesTheStartUp) {
  auto meta =
      JsonEnvelope::ok({{"room_id", SiteState::kDemoRoomId}, {"mid", SiteState::kDemoMid}}).reply();
  meta.delaySeconds = 0.5;
  site_.http().script("GET", "/live/api/room_info", meta);
  auto start = presentedStart();
  show(start);
  ui::Application::shared().terminate();
  ASSERT_TRUE(
      site_.waitFor([&] { return start->phase() == ZunoBroadcastState::Phase::Abandoned; }, 5));
  ASSERT_TRUE(
      site_.waitFor([&] { return site_.http().requestsTo("/live/api/room_info").size() == 1; }, 5));
  site_.waitFor([] { return false; }, 1.5);
  EXPECT_FALSE(room()) << "the meta came after the quit";
  EXPECT_FALSE(ZunoLiveVideoCore::sharedinstance()->session());
  EXPECT_EQ(site_.http().requestsTo("/live/assistant/live_status_mng").size(), 1u);
}

TEST_F(LiveContainerTest, TheRoomAndItsStreamWaitForTheRoomMeta) {
  auto meta = JsonEnvelope::ok({{"room_id", SiteState::kDemoRoomId},
                                {"cmt", "127.0.0.1"},
                                {"cmtPort", "7"},
                                {"mid", SiteState::kDemoMid}})
                  .reply();
  site_.http().script("GET", "/live/api/room_info", meta);
  // The meta request is held on its way until the checks before the meta are done: a reply
  // merely late would race the waits, which a slow build stretches past it.
  site_.http().holdNext("GET", "/live/api/room_info", 3600);
  env_.advance(0.75);
  show();
  // The start is reported at once, in whole seconds.
  std::string start;
  for (const auto& record : ZunoReportForce::sharedReport()->sendingReports())
    if (record.find("castnova_start_push") != std::string::npos)
      start = record;
  EXPECT_NE(start.find("starttime%253A1767225600%26"), std::string::npos) << start;
  ASSERT_TRUE(site_.waitFor([&] { return site_.http().heldCount() == 1; }, 5));
  // The app goes on running while the meta is on its way.
  site_.waitFor([] { return false; }, 0.3);
  EXPECT_FALSE(container_->viewController()) << "no room before the meta reply";
  EXPECT_FALSE(ZunoLiveVideoCore::sharedinstance()->session()) << "no stream either";
  site_.http().releaseHeld();
  ASSERT_TRUE(site_.waitFor([&] { return room() != nullptr; }, 5));
  EXPECT_TRUE(room()->isViewLoaded());
  EXPECT_EQ(room()->danmakuServerPath(), "127.0.0.1");
  EXPECT_EQ(room()->roomLiveID(), SiteState::kDemoRoomId);
  EXPECT_EQ(container_->liveItem(), room()->liveItem());
  EXPECT_EQ(room()->view()->frame(), container_->view()->bounds());
  EXPECT_TRUE(ZunoLiveVideoCore::sharedinstance()->session());
}

TEST_F(LiveContainerTest, WithoutRoomMetaTheRoomRunsOnRoomZero) {
  sitesim::Reply cut;
  cut.closeWithoutReply = true;
  site_.http().script("GET", "/live/api/room_info", cut, 3);
  show();
  ASSERT_TRUE(site_.waitFor([&] { return room() != nullptr; }, 5));
  EXPECT_FALSE(container_->liveItem());
  EXPECT_EQ(room()->roomLiveID(), 0);
  EXPECT_EQ(room()->danmakuServerPath(), "");
  EXPECT_EQ(hudText(), "") << "no message";
}

// The room is dismissed 0.3 s after the stop and the prepare screen lets the container go; the
// site's end figures still arrive there.
TEST_F(LiveContainerTest, TheSecondFiguresReachThePrepareScreenAfterTheContainerWasLetGo) {
  show();
  ASSERT_TRUE(site_.waitFor([&] { return room() && room()->startScoreKnown(); }, 5));
  site_.gain(2, 30);
  auto theRoom = room();
  theRoom->setDismissHandler([] {});
  std::weak_ptr<ZunoLiveViewController> weak = container_;
  theRoom->endFromAnchorOrNetwork();
  ASSERT_EQ(prepare_->deliveries.size(), 1u);
  // The site's reply comes after the container has been let go.
  theRoom.reset();
  container_->view()->removeFromSuperview();
  container_.reset();
  ASSERT_TRUE(site_.waitFor([&] { return prepare_->deliveries.size() >= 2; }, 5));
  EXPECT_EQ(prepare_->deliveries[1].fans, 2);
  EXPECT_EQ(prepare_->deliveries[1].rcost, 30);
  env_.advance(1);
  EXPECT_TRUE(site_.waitFor([&] { return weak.expired(); }, 5)) << "released after the reply";
}

}  // namespace
