#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "broadcast/ZunoLiveVideoCore.h"
#include "music/ZunoMusicPlayer.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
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
