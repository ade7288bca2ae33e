// The room broadcast facade on the manual clock: comment batches, the overlay's frame tick,
// room events to the room, push states, the hide switch, release, and the online heartbeat.
#include <gtest/gtest.h>

#include "broadcast/ZunoLiveCore.h"
#include "broadcast/ZunoLiveVideoCore.h"
#include "broadcast/ZunoPlayerLiveHelper.h"
#include "danmaku/ZunoDanmakuCanvasView.h"
#include "danmaku/ZunoDanmakuNotifications.h"
#include "danmaku/ZunoDanmakuSocketProtocol.h"
#include "model/ZunoLiveConfig.h"
#include "model/ZunoPlayerCommonDanmakuConfig.h"
#include "platform/ui/Application.h"
#include "tests/danmaku/OverlayTestEnvironment.h"

namespace {

// A connection that reads nothing by itself: the test says what it hears, and it tells the room
// observer it was given, as a real one does (even once closed, to show the core's own guard).
class IdleSocket : public ZunoDanmakuSocketProtocol {
 public:
  void connect() override {}
  void close() override { closed = true; }
  void attach() override {}
  void setRoomObserver(std::weak_ptr<ZunoDanmakuRoomObserver> o) override {
    observer = std::move(o);
  }
  void receive(const ZunoRoomEvent& event) {
    if (auto o = observer.lock())
      o->onRoomEvent(event);
  }
  bool closed = false;
  std::weak_ptr<ZunoDanmakuRoomObserver> observer;
};

// A room that records what the facade tells it.
class RecordingRoom : public ZunoPlayerDelegate, public LIVEVCSessionDelegate {
 public:
  std::string danmakuServerPath() override { return "127.0.0.1"; }
  base::Value danmakuServerPort() override { return base::Value("2243"); }
  int64_t roomLiveID() override { return 1001; }
  void roomEvent(const ZunoRoomEvent& event) override {
    struct Describe {
      std::string operator()(const ZunoViewerCount& e) const {
        return "online " + std::to_string(e.count);
      }
      std::string operator()(const ZunoOverlayComment& e) const { return "comment " + e.danmaku; }
      std::string operator()(const ZunoGiftMessage& e) const {
        return "gift " + e.message["giftName"].stringValue();
      }
      std::string operator()(const ZunoWelcomeMessage& e) const {
        return "welcome " + e.message["uname"].stringValue();
      }
      std::string operator()(const ZunoCommentMessage& e) const {
        return "danmu " + e.message["text"].stringValue();
      }
      std::string operator()(const ZunoWebLiveRoomCutOff& e) const { return "web " + e.msg(); }
      std::string operator()(const ZunoPlayingEnd& e) const { return "end " + e.msg(); }
      std::string operator()(const ZunoCuttingOff& e) const { return "cut " + e.msg(); }
      std::string operator()(const ZunoLockingRoom& e) const { return "lock " + e.msg(); }
    };
    events.push_back(std::visit(Describe{}, event));
    if (std::holds_alternative<ZunoLockingRoom>(event))
      ++*heard;
  }
  void LiveConnectionStatusChanged(uint64_t state) override {
    states.push_back(int(state));
    ++*heard;
  }
  std::vector<std::string> events;
  std::vector<int> states;
  // Room events and push states heard, kept outside the room so a test can count after it.
  std::shared_ptr<int> heard = std::make_shared<int>(0);
};

class ZunoLiveCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    media::LiveSessionOptions options;
    options.useCaptureDevices = false;
    options.reconnectCount = 0;
    ZunoLiveVideoCore::setSessionOptions(options);
    ZunoLiveVideoCore::setSettingsProvider([] {
      ZunoLiveVideoCore::SettingsInputs in;
      in.isLiveVertical = true;
      return in;
    });
    ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
    ZunoLiveConfig::sharedConfig().setAccessKey(std::string("key"));
    ZunoPlayerLiveHelper::setBeatSender([this] { ++beats_; });
    core_ = ZunoLiveCore::initCoreWithPlayerDelegate(room_, room_);
    core_->view()->setFrame({0, 0, 375, 667});
    core_->danmakuView()->setFrame({0, 0, 375, 667});
    core_->danmakuView()->setSocketMaker(
        [this](int64_t cid, int64_t, const std::string& server, const base::Value&) {
          joined_ = std::to_string(cid) + "@" + server;
          socket_ = std::make_shared<IdleSocket>();
          return socket_;
        });
    ASSERT_TRUE(core_->initLiveWith("rtmp://127.0.0.1:1/live/key", {480, 860}, 30));
  }
  void TearDown() override {
    core_->releaseLive();
    core_->releaseCore();
    ZunoPlayerLiveHelper::shared().stopHeart();
    ZunoPlayerLiveHelper::setBeatSender(nullptr);
    ZunoLiveVideoCore::setSettingsProvider(nullptr);
    ZunoLiveConfig::sharedConfig().setAccessKey(std::nullopt);
    env_.drain();
  }

  void comment(int n) {
    receive(ZunoOverlayComment{1001, OverlayTestEnvironment::comment("c" + std::to_string(n))});
  }
  // Opens the room's comment connection as startLive does, without starting the push (whose
  // states would reach the room at times the test does not fix).
  void joinComments() {
    core_->danmakuView()->loadByCID(1001, 0, "127.0.0.1", base::Value("2243"));
  }
  // What the broadcast's comment connection hears (once startLive or joinComments opened it).
  void receive(const ZunoRoomEvent& event) {
    ASSERT_TRUE(socket_) << "no connection: startLive or joinComments first";
    socket_->receive(event);
  }
  static ZunoRoomEvent lock(const char* msg) {
    return ZunoLockingRoom{{base::Value::dictionary({{"msg", msg}})}};
  }
  static void post(const char* name, base::Value info) {
    base::NotificationCenter::defaultCenter().post(name, nullptr, std::move(info));
  }

  OverlayTestEnvironment env_;
  std::shared_ptr<RecordingRoom> room_ = std::make_shared<RecordingRoom>();
  std::shared_ptr<ZunoLiveCore> core_;
  std::shared_ptr<IdleSocket> socket_;
  std::string joined_;
  int beats_ = 0;
};

TEST_F(ZunoLiveCoreTest, ABatchHandsOnItsFirstTwelveCommentsAfterHalfASecond) {
  // Ticks come at 0.5 s, 1.0 s...; the comments arrive between them.
  core_->startLive();
  env_.advance(0.1);
  for (int i = 0; i < 13; ++i)
    comment(i);
  env_.advance(0.49);
  EXPECT_EQ(core_->danmakuView()->pendingCount(), 0u);
  // The 13th is not held for the window it cannot show in: it is counted at once.
  EXPECT_EQ(core_->openBatchSize(), 12u);
  EXPECT_EQ(core_->droppedComments(), 1u);
  env_.advance(0.02);
  EXPECT_EQ(core_->danmakuView()->pendingCount(), 12u);
  EXPECT_EQ(core_->openBatchSize(), 0u);

  // The 13th is gone for good; a later comment opens a window of its own.
  env_.advance(0.1);  // 0.71
  comment(14);
  env_.advance(0.45);  // 1.16: the tick at 1.0 took the twelve
  EXPECT_EQ(core_->danmakuView()->pendingCount(), 0u);
  env_.advance(0.1);
  EXPECT_EQ(core_->danmakuView()->pendingCount(), 1u);
}

TEST_F(ZunoLiveCoreTest, NoCommentsMakeNoBatches) {
  core_->startLive();
  env_.advance(5);
  EXPECT_EQ(core_->openBatchSize(), 0u);
  EXPECT_EQ(core_->danmakuView()->pendingCount(), 0u);
}

TEST_F(ZunoLiveCoreTest, StartLiveJoinsTheRoomsCommentServerAndTicksFromFrameZero) {
  core_->startLive();
  env_.drain();
  EXPECT_EQ(joined_, "1001@127.0.0.1");
  EXPECT_TRUE(core_->danmakuView()->isPlaying());
  EXPECT_TRUE(core_->isTicking());
  env_.advance(0.5);
  EXPECT_DOUBLE_EQ(core_->danmakuView()->seekPos(), 0.0);
  env_.advance(1.0);
  EXPECT_DOUBLE_EQ(core_->danmakuView()->seekPos(), 2 * ZunoDanmakuCanvasView::kFrameInterval);
}

TEST_F(ZunoLiveCoreTest, RoomEventsReachTheRoomWithTheirMessages) {
  struct Case {
    ZunoRoomEvent event;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {ZunoWebLiveRoomCutOff{{base::Value::dictionary({{"msg", "违规"}})}}, "web 违规"},
      {ZunoPlayingEnd{}, "end "},
      {ZunoCuttingOff{{base::Value::dictionary({{"msg", "切断"}})}}, "cut 切断"},
      {ZunoLockingRoom{{base::Value::dictionary({{"msg", "锁定"}})}}, "lock 锁定"},
      {ZunoViewerCount{42}, "online 42"},
      {ZunoGiftMessage{base::Value::dictionary({{"giftName", "辣条"}})}, "gift 辣条"},
      {ZunoWelcomeMessage{base::Value::dictionary({{"uname", "老爷"}})}, "welcome 老爷"},
      {ZunoCommentMessage{base::Value::dictionary({{"text", "hi"}})}, "danmu hi"},
  };
  joinComments();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    room_->events.clear();
    receive(c.event);
    env_.drain();
    EXPECT_EQ(room_->events, (std::vector<std::string>{c.expected}));
  }
  // Comments stay with the overlay.
  room_->events.clear();
  comment(1);
  env_.drain();
  EXPECT_TRUE(room_->events.empty());
  EXPECT_EQ(core_->openBatchSize(), 1u);
}

TEST_F(ZunoLiveCoreTest, StopLiveTellsTheRoomTheBroadcastEndedWithoutAMessage) {
  core_->stopLive();
  EXPECT_EQ(room_->events, (std::vector<std::string>{"end "}));
}

TEST_F(ZunoLiveCoreTest, PushStatesReachTheSessionDelegateUnchanged) {
  for (uint64_t s : {1, 2, 3, 4})
    core_->LiveConnectionStatusChanged(s);
  EXPECT_EQ(room_->states, (std::vector<int>{1, 2, 3, 4}));
  core_->releaseCore();
  core_->LiveConnectionStatusChanged(2);
  EXPECT_EQ(room_->states.size(), 4u);
}

TEST_F(ZunoLiveCoreTest, TheHideSwitchHidesAndShowsTheOverlay) {
  ZunoPlayerCommonDanmakuConfig::sharedConfig().setHideDanmaku(true);
  post(ZunoLiveHideDanmuNotification, base::Value());
  env_.drain();
  EXPECT_TRUE(core_->danmakuView()->isHidden());
  ZunoPlayerCommonDanmakuConfig::sharedConfig().setHideDanmaku(false);
  post(ZunoLiveHideDanmuNotification, base::Value());
  env_.drain();
  EXPECT_FALSE(core_->danmakuView()->isHidden());
}

TEST_F(ZunoLiveCoreTest, AGoneRoomLosesItsEventsQuietly) {
  joinComments();
  auto heard = room_->heard;
  receive(lock("锁定"));
  env_.drain();
  core_->LiveConnectionStatusChanged(2);
  ASSERT_EQ(*heard, 2) << "a live room hears both";
  // The facade holds its room weakly: nothing keeps a closed room alive to hear more.
  std::weak_ptr<RecordingRoom> gone = room_;
  room_.reset();
  EXPECT_TRUE(gone.expired());
  receive(lock("锁定"));
  env_.drain();
  core_->LiveConnectionStatusChanged(2);
  EXPECT_EQ(*heard, 2);
}

TEST_F(ZunoLiveCoreTest, TheRoomHearsItsOwnConnectionAndNotTheNotificationCentre) {
  joinComments();
  ASSERT_FALSE(socket_->observer.expired());
  // Another connection in the process posting on the default centre is not this room's.
  post(ZunoLiveLockRoomNotification, base::Value::dictionary({{"msg", "别家"}}));
  post(ZunoReceiveDanmakuNotification,
       base::Value::dictionary({{"cid", 7}, {"danmaku", OverlayTestEnvironment::comment("x")}}));
  env_.drain();
  EXPECT_TRUE(room_->events.empty());
  EXPECT_EQ(core_->openBatchSize(), 0u);
  receive(lock("自家"));
  EXPECT_EQ(room_->events, (std::vector<std::string>{"lock 自家"}));
}

TEST_F(ZunoLiveCoreTest, AfterReleaseNothingOfTheBroadcastArrivesAndTheBatchIsDropped) {
  core_->startLive();
  env_.drain();
  for (int i = 0; i < 3; ++i)
    comment(i);
  core_->releaseLive();
  EXPECT_TRUE(socket_->closed);
  EXPECT_FALSE(core_->isTicking());
  EXPECT_EQ(core_->openBatchSize(), 0u);
  comment(9);
  receive(lock("锁定"));
  env_.advance(1);
  EXPECT_EQ(core_->danmakuView()->pendingCount(), 0u);
  EXPECT_TRUE(room_->events.empty());
}

TEST_F(ZunoLiveCoreTest, TheHeartbeatGoesFirstAtSixtySecondsAndOutlivesTheBroadcast) {
  core_->startLive();
  env_.advance(59.9);
  EXPECT_EQ(beats_, 0);
  env_.advance(0.2);
  EXPECT_EQ(beats_, 1);
  // A second start while beating adds no second timer.
  ZunoPlayerLiveHelper::shared().startHeartIfNeed();
  env_.advance(60);
  EXPECT_EQ(beats_, 2);
  // Between broadcasts the site still hears the anchor.
  core_->releaseLive();
  env_.advance(180);
  EXPECT_EQ(beats_, 5);
  // A later broadcast finds the timer running: still one beat a minute.
  ASSERT_TRUE(core_->initLiveWith("rtmp://127.0.0.1:1/live/key", {480, 860}, 30));
  core_->startLive();
  env_.advance(60);
  EXPECT_EQ(beats_, 6);
}

TEST_F(ZunoLiveCoreTest, StopLiveEndsTheHeartbeat) {
  core_->startLive();
  core_->stopLive();
  env_.advance(120.1);
  EXPECT_EQ(beats_, 0);
  EXPECT_FALSE(ZunoPlayerLiveHelper::shared().isBeating());
}

TEST_F(ZunoLiveCoreTest, NoHeartbeatLeavesWithoutALoginSession) {
  core_->startLive();
  ZunoLiveConfig::sharedConfig().setAccessKey(std::nullopt);
  env_.advance(60.1);
  EXPECT_EQ(beats_, 0);
  EXPECT_FALSE(ZunoPlayerLiveHelper::shared().isBeating());
}

TEST(ZunoPlayerLiveHelperTest, OnlineTextsFollowTheViewerCount) {
  const std::vector<std::pair<int64_t, std::string>> cases = {
      {0, "直播间只有你孤单一人"},
      {1, "直播间只有你孤单一人"},
      {2, "2人正在围观"},
      {100000000, "100000000人正在围观"},
      {100000001, "全世界的人都挤在这个直播间"},
  };
  for (const auto& [count, text] : cases)
    EXPECT_EQ(ZunoPlayerLiveHelper::getStringWithOnline(count), text) << count;
}

}  // namespace
