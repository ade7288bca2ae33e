// The second-version comment socket against the simulator's server over loopback, on the
// manual clock: handshake and heartbeats, every command's notifications, split and coalesced
// packets, malformed input, silence, drops, close, and a burst of gifts faster than a room shows.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "DanmakuSocketTestSupport.h"
#include "danmaku/ZunoDanmakuCommandTranslator.h"
#include "danmaku/ZunoDanmakuNotifications.h"
#include "danmaku/ZunoDanmakuRoomObserver.h"
#include "danmaku/ZunoDanmakuSocketV2.h"
#include "danmaku/ZunoDanmakuV2Decoder.h"
#include "platform/base/Clock.h"
#include "platform/base/Json.h"
#include "platform/base/RunLoop.h"
#include "site-sim/CommentServerV2.h"
#include "site-sim/TcpServer.h"

namespace {

using danmakutest::NoticeRecorder;
using danmakutest::settle;
using danmakutest::waitFor;
using sitesim::CommentServerV2;

constexpr int64_t kRoom = 5000000000;  // more than 32 bits
constexpr int64_t kUser = 42;

std::string asString(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// Records the events a connection tells its room, except the viewer counts of 1 that the
// server answers heartbeats with (they come at times a test does not fix).
class RoomRecorder : public ZunoDanmakuRoomObserver {
 public:
  void onRoomEvent(const ZunoRoomEvent& event) override {
    if (event != ZunoRoomEvent(ZunoViewerCount{1}))
      heard.push_back(event);
  }
  std::vector<ZunoRoomEvent> heard;
};

class GiftCounter : public ZunoDanmakuRoomObserver {
 public:
  void onRoomEvent(const ZunoRoomEvent& event) override {
    ++events;
    if (auto* gift = std::get_if<ZunoGiftMessage>(&event))
      sends += gift->sends;
  }
  uint64_t events = 0;
  uint64_t sends = 0;
};

base::Value parsed(const std::string& json) {
  return base::Json::parse(json).value_or(base::Value());
}

class DanmakuSocketV2Test : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.start()); }
  void TearDown() override {
    if (socket_)
      socket_->close();
    server_.stop();
  }

  std::shared_ptr<ZunoDanmakuSocketV2> make(const std::string& host = "127.0.0.1",
                                            int32_t port = -1) {
    socket_ =
        ZunoDanmakuSocketV2::initWithCid(kRoom, kUser, host, port < 0 ? server_.port() : port);
    return socket_;
  }
  // Connects and waits for the handshake and the first heartbeat (sent on the reply); `room`
  // hears the room events.
  void join(std::shared_ptr<ZunoDanmakuRoomObserver> room = nullptr) {
    make()->setRoomObserver(room);
    socket_->connect();
    ASSERT_TRUE(waitFor([&] { return server_.greetingCount() == 1; }));
    ASSERT_TRUE(waitFor([&] { return server_.keepAliveCount() == 1; }));
  }
  void expectReconnectAfter(double seconds, size_t greetings) {
    danmakutest::expectReconnectAfter(clock_.clock(), *socket_, server_, seconds, greetings);
  }

  base::ScopedManualClock clock_;
  CommentServerV2 server_;
  NoticeRecorder recorder_;
  std::shared_ptr<ZunoDanmakuSocketV2> socket_;
};

TEST_F(DanmakuSocketV2Test, HandshakeThenAHeartbeatAtOnceAndEvery30Seconds) {
  server_.setViewerCount(321);
  join();
  EXPECT_EQ(server_.greetings()[0], asString(ZunoDanmakuSocketV2::handshakePacket(kRoom, kUser)));
  EXPECT_EQ(server_.events()[1].raw, asString(ZunoDanmakuSocketV2::heartbeatPacket()));
  // The server answers each heartbeat with the viewer count.
  ASSERT_TRUE(waitFor([&] { return recorder_.count(ZunoRoomOnlineChangeNotification) == 1; }));
  EXPECT_EQ(recorder_.posted()[0].userInfo["count"].intValue(), 321);
  EXPECT_TRUE(recorder_.posted()[0].onMainThread);

  clock_.advance(29.9);
  settle();
  EXPECT_EQ(server_.keepAliveCount(), 1u);
  clock_.advance(0.1);
  ASSERT_TRUE(waitFor([&] { return server_.keepAliveCount() == 2; }));
  // Only once the answer has been read is the next header read timed from 30 s, not from 0.
  ASSERT_TRUE(waitFor([&] { return recorder_.count(ZunoRoomOnlineChangeNotification) == 2; }));
  clock_.advance(30);
  ASSERT_TRUE(waitFor([&] { return server_.keepAliveCount() == 3; }));
  EXPECT_TRUE(socket_->isRunning());
}

TEST_F(DanmakuSocketV2Test, EveryCommandPostsItsNotificationsInOrder) {
  std::vector<std::string> script = {server_.viewerCountPacket(77)};
  auto commands = CommentServerV2::sampleCommands();
  for (const auto& c : commands)
    script.push_back(server_.commandPacket(c));
  script.push_back(server_.commandPacket(R"({"cmd":"SYS_MSG","msg":"ignored"})"));
  server_.setScript(script);
  auto room = std::make_shared<RoomRecorder>();
  join(room);

  std::vector<std::string> expected = {
      ZunoRoomOnlineChangeNotification,    ZunoReceiveDanmakuNotification,
      ZunoLiveReceiveDanmuDicNotification, ZunoLiveDidReceiveMessageNotification,
      ZunoLiveDidReceiveGiftNotification,  ZunoLiveDidReceiveMessageNotification,
      ZunoLiveLordEnterNotification,       ZunoLiveDidReceiveMessageNotification,
      ZunoWebLiveRoomCutOffNotification,   ZunoMediaPlayerEndLiveNotification,
      ZunoMediaPlayerEndLiveNotification,  ZunoMediaPlayerEndLiveNotification,
      ZunoLiveLockRoomNotification,        ZunoMediaPlayerCutOffNotification};
  ASSERT_TRUE(waitFor([&] { return recorder_.namesWithoutCount(1).size() == expected.size(); }));
  settle();
  EXPECT_EQ(recorder_.namesWithoutCount(1), expected);

  std::vector<danmakutest::Posted> posted;
  for (const auto& p : recorder_.posted()) {
    if (!(p.name == ZunoRoomOnlineChangeNotification && p.userInfo["count"].intValue() == 1)) {
      posted.push_back(p);
    }
  }
  EXPECT_EQ(posted[0].userInfo["count"].intValue(), 77);
  EXPECT_EQ(posted[1].userInfo["cid"].intValue(), kRoom);
  auto comment = base::Json::parse(posted[1].userInfo["danmaku"].string());
  ASSERT_TRUE(comment);
  EXPECT_EQ((*comment)[1].string(), "hello anchor");
  EXPECT_EQ((*comment)[2][1].string(), "viewer");
  // The rest carry the whole message.
  std::vector<size_t> messageOf = {0, 0, 0, 0, 1, 1, 2, 2, 3, 4, 5, 6, 7, 8};
  for (size_t i = 2; i < posted.size(); ++i) {
    EXPECT_EQ(posted[i].userInfo, *base::Json::parse(commands[messageOf[i]])) << i;
    EXPECT_TRUE(posted[i].onMainThread);
  }

  // The room hears the same events, typed, in the same order.
  std::vector<ZunoRoomEvent> typed = {ZunoViewerCount{77}};
  for (const auto& c : commands) {
    for (auto& event : ZunoDanmakuCommandTranslator::command(
             ZunoDanmakuCommandTranslator::Version::Second, parsed(c), kRoom))
      typed.push_back(std::move(event));
  }
  ASSERT_EQ(typed.size(), 11u);
  EXPECT_TRUE(std::holds_alternative<ZunoGiftMessage>(typed[3]));
  EXPECT_TRUE(std::holds_alternative<ZunoCuttingOff>(typed[10]));
  EXPECT_EQ(room->heard, typed);
}

TEST_F(DanmakuSocketV2Test, SplitAndCoalescedPackets) {
  join();
  std::string a = server_.commandPacket(R"({"cmd":"END","msg":"a"})");
  std::string b = server_.commandPacket(R"({"cmd":"CLOSE","msg":"b"})");
  std::string c = server_.viewerCountPacket(5);
  server_.sendSplitToAll(a + b, {1, 15, 16, 17, a.size() - 1, a.size() + 3, a.size() + 16});
  server_.sendTogetherToAll({c, a, b, c});
  std::vector<std::string> expected = {
      ZunoMediaPlayerEndLiveNotification, ZunoMediaPlayerEndLiveNotification,
      ZunoRoomOnlineChangeNotification,   ZunoMediaPlayerEndLiveNotification,
      ZunoMediaPlayerEndLiveNotification, ZunoRoomOnlineChangeNotification};
  ASSERT_TRUE(waitFor([&] { return recorder_.namesWithoutCount(1).size() == expected.size(); }));
  EXPECT_EQ(recorder_.namesWithoutCount(1), expected);
  EXPECT_EQ(recorder_.posted().back().userInfo["count"].intValue(), 5);
  EXPECT_EQ(server_.greetingCount(), 1u);
}

TEST_F(DanmakuSocketV2Test, MalformedFramingEndsTheConnectionAndItComesBack) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"header length 15", CommentServerV2::packet(5, "{}", -1, 15)},
      {"packet length below the header", CommentServerV2::packet(5, "", 12)},
      {"length over the bound", CommentServerV2::packet(5, "", 2 * 1024 * 1024)},
      {"negative length", CommentServerV2::packet(5, "", 0xFFFFFFF0LL)},
      {"body for operation 0", CommentServerV2::packet(0, "xyz")},
  };
  size_t greetings = 1;
  join();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server_.sendToAll(c.bytes);
    expectReconnectAfter(ZunoDanmakuSocketV2::kReconnectDelay, ++greetings);
    ASSERT_TRUE(waitFor([&] { return socket_->isConnectionOpen(); }));
  }
  EXPECT_EQ(recorder_.namesWithoutCount(1), std::vector<std::string>{});
}

// A comment of the longest packet any message takes is shown, its text cut to what a comment
// holds; a valid comment of a megabyte is no message of the site's: it ends the connection at
// its header, its body never read, and the socket joins the room again a second later.
TEST_F(DanmakuSocketV2Test, ACommentBeyondWhatAnyMessageTakesEndsTheConnectionAtItsHeader) {
  join();
  auto packetOfLength = [&](size_t length) {
    const size_t frame =
        server_.commandPacket(sitesim::CommentServer::danmuMessage("", "v")).size();
    return server_.commandPacket(
        sitesim::CommentServer::danmuMessage(std::string(length - frame, 'x'), "v"));
  };
  const std::string atTheBound = packetOfLength(ZunoDanmakuV2Decoder::kMaxPacketLength);
  ASSERT_EQ(atTheBound.size(), size_t(ZunoDanmakuV2Decoder::kMaxPacketLength));
  server_.sendToAll(atTheBound);
  ASSERT_TRUE(waitFor([&] { return recorder_.count(ZunoReceiveDanmakuNotification) == 1; }));
  std::string shown;
  for (const auto& posted : recorder_.posted()) {
    if (posted.name == ZunoReceiveDanmakuNotification)
      shown = posted.userInfo["danmaku"].stringValue();
  }
  EXPECT_EQ(parsed(shown)[1].string(), std::string(100, 'x'));

  server_.sendToAll(packetOfLength(1000 * 1000));
  expectReconnectAfter(ZunoDanmakuSocketV2::kReconnectDelay, 2);
  ASSERT_TRUE(waitFor([&] { return socket_->isConnectionOpen(); }));
  server_.sendToAll(server_.commandPacket(sitesim::CommentServer::danmuMessage("after", "v")));
  ASSERT_TRUE(waitFor([&] { return recorder_.count(ZunoReceiveDanmakuNotification) == 2; }));
}

TEST_F(DanmakuSocketV2Test, UnreadableBodiesAreDroppedAndTheConnectionStays) {
  join();
  server_.sendTogetherToAll({server_.commandPacket("not json"), server_.commandPacket("[1,2]"),
                             server_.commandPacket(R"({"cmd":7})"),
                             CommentServerV2::packet(3, "ab"),   // short viewer count
                             CommentServerV2::packet(0, ""),     // operation 0, empty: ignored
                             CommentServerV2::packet(99, "??"),  // unknown operation
                             server_.commandPacket(R"({"cmd":"END","msg":"after"})")});
  ASSERT_TRUE(waitFor([&] { return recorder_.count(ZunoMediaPlayerEndLiveNotification) == 1; }));
  EXPECT_EQ(recorder_.namesWithoutCount(1),
            std::vector<std::string>{ZunoMediaPlayerEndLiveNotification});
  EXPECT_EQ(server_.acceptedCount(), 1u);
  EXPECT_TRUE(socket_->isConnectionOpen());
}

TEST_F(DanmakuSocketV2Test, ALengthThatLiesTimesOutAfter40SecondsAndReconnects) {
  join();
  std::string lie = CommentServerV2::packet(5, R"({"cmd":"END"})", 16 + 100);
  // A viewer count rides in front of the lie. Once it is posted, the read of the lie's header
  // is on the socket's queue; the second trip through that queue comes after it, when the
  // body's read waits on the clock from now.
  server_.sendTogetherToAll({server_.viewerCountPacket(42), lie});
  ASSERT_TRUE(waitFor([&] {
    return !recorder_.posted().empty() &&
           recorder_.posted().back().userInfo["count"].intValue() == 42;
  }));
  EXPECT_TRUE(socket_->isConnectionOpen());
  EXPECT_TRUE(socket_->isConnectionOpen());
  clock_.advance(39);
  settle();
  EXPECT_TRUE(socket_->isConnectionOpen());
  clock_.advance(1);
  expectReconnectAfter(ZunoDanmakuSocketV2::kReconnectDelay, 2);
  EXPECT_EQ(recorder_.count(ZunoMediaPlayerEndLiveNotification), 0u);
}

TEST_F(DanmakuSocketV2Test, ASilentServerIsLeftAfter10SecondsAndTriedAgain) {
  server_.setSilent(true);
  make()->connect();
  ASSERT_TRUE(waitFor([&] { return server_.greetingCount() == 1; }));
  clock_.advance(9.9);
  settle();
  EXPECT_TRUE(socket_->isConnectionOpen());
  clock_.advance(0.1);
  expectReconnectAfter(1, 2);
  EXPECT_EQ(server_.keepAliveCount(), 0u);
}

TEST_F(DanmakuSocketV2Test, ADroppedConnectionComesBackAfterASecondWithItsOwnHeartbeatLoop) {
  join();
  clock_.advance(10);
  server_.dropAll();
  expectReconnectAfter(1, 2);
  // The new connection's reply starts its own loop; the old one sends nothing more.
  ASSERT_TRUE(waitFor([&] { return server_.keepAliveCount() == 2; }));
  clock_.advance(29.9);  // t = 40.9: the old loop would have sent at 30
  settle();
  EXPECT_EQ(server_.keepAliveCount(), 2u);
  clock_.advance(0.1);  // t = 41: the new loop's next round
  ASSERT_TRUE(waitFor([&] { return server_.keepAliveCount() == 3; }));
}

TEST_F(DanmakuSocketV2Test, ARepeatedHandshakeReplyStartsNoSecondLoop) {
  join();
  server_.sendToAll(CommentServerV2::packet(8, ""));
  server_.sendToAll(CommentServerV2::packet(8, "body not read"));
  settle();
  EXPECT_EQ(server_.keepAliveCount(), 1u);
  clock_.advance(30);
  ASSERT_TRUE(waitFor([&] { return server_.keepAliveCount() == 2; }));
  settle();
  EXPECT_EQ(server_.keepAliveCount(), 2u);
}

TEST_F(DanmakuSocketV2Test, AttachSendsAHeartbeatNow) {
  join();
  socket_->attach();
  ASSERT_TRUE(waitFor([&] { return server_.keepAliveCount() == 2; }));
  // Only once the answer has been read is the next header read timed from 30 s, not from 0.
  ASSERT_TRUE(waitFor([&] { return recorder_.count(ZunoRoomOnlineChangeNotification) == 2; }));
  clock_.advance(30);
  ASSERT_TRUE(waitFor([&] { return server_.keepAliveCount() == 3; }));
  settle();
  EXPECT_EQ(server_.keepAliveCount(), 3u);
}

TEST_F(DanmakuSocketV2Test, CloseDuringAPendingReconnectEndsEverything) {
  join();
  server_.dropAll();
  ASSERT_TRUE(waitFor([&] { return socket_->isReconnectPending(); }));
  socket_->close();
  EXPECT_FALSE(socket_->isReconnectPending());
  EXPECT_FALSE(socket_->isRunning());
  clock_.advance(120);
  settle();
  EXPECT_EQ(server_.acceptedCount(), 1u);
  // A closed socket cannot be revived.
  socket_->connect();
  clock_.advance(5);
  settle();
  EXPECT_EQ(server_.acceptedCount(), 1u);
}

TEST_F(DanmakuSocketV2Test, NothingIsPostedAfterClose) {
  join();
  ASSERT_TRUE(waitFor([&] { return recorder_.posted().size() == 1; }));  // heartbeat's count
  socket_->close();
  server_.sendToAll(server_.commandPacket(R"({"cmd":"END","msg":"late"})"));
  ASSERT_TRUE(waitFor([&] { return server_.openCount() == 0; }));
  settle();
  EXPECT_EQ(recorder_.posted().size(), 1u);
  clock_.advance(60);
  settle();
  EXPECT_EQ(server_.keepAliveCount(), 1u);
}

TEST_F(DanmakuSocketV2Test, EachConnectionTellsItsOwnRoomOnlyAndNothingAfterClose) {
  CommentServerV2 other;
  ASSERT_TRUE(other.start());
  auto mine = std::make_shared<RoomRecorder>();
  auto theirs = std::make_shared<RoomRecorder>();
  make()->setRoomObserver(mine);
  socket_->connect();
  auto otherSocket = ZunoDanmakuSocketV2::initWithCid(kRoom + 1, kUser, "127.0.0.1", other.port());
  otherSocket->setRoomObserver(theirs);
  otherSocket->connect();
  ASSERT_TRUE(
      waitFor([&] { return server_.keepAliveCount() == 1 && other.keepAliveCount() == 1; }));

  server_.sendToAll(server_.commandPacket(R"({"cmd":"ROOM_LOCK","msg":"mine"})"));
  ASSERT_TRUE(waitFor([&] { return recorder_.count(ZunoLiveLockRoomNotification) == 1; }));
  const std::vector<ZunoRoomEvent> locked = {
      ZunoLockingRoom{{parsed(R"({"cmd":"ROOM_LOCK","msg":"mine"})")}}};
  EXPECT_EQ(mine->heard, locked);
  EXPECT_TRUE(theirs->heard.empty());

  socket_->close();
  server_.sendToAll(server_.commandPacket(R"({"cmd":"END","msg":"late"})"));
  ASSERT_TRUE(waitFor([&] { return server_.openCount() == 0; }));
  settle();
  EXPECT_EQ(mine->heard.size(), 1u);
  otherSocket->close();
  other.stop();
}

TEST_F(DanmakuSocketV2Test, AFailedFirstConnectIsRetriedWithBackOff) {
  uint16_t port = server_.port();
  server_.stop();
  make("127.0.0.1", port)->connect();
  ASSERT_TRUE(waitFor([&] { return socket_->isReconnectPending(); }));
  EXPECT_EQ(socket_->retryInterval(), 2);
  clock_.advance(1);
  ASSERT_TRUE(
      waitFor([&] { return socket_->retryInterval() == 4 && socket_->isReconnectPending(); }));
  ASSERT_TRUE(server_.start(port));
  clock_.advance(1.9);
  settle();
  EXPECT_EQ(server_.acceptedCount(), 0u);
  clock_.advance(0.1);
  ASSERT_TRUE(waitFor([&] { return server_.greetingCount() == 1; }));
  EXPECT_EQ(socket_->retryInterval(), 1);
}

TEST_F(DanmakuSocketV2Test, AnOutageAfterJoiningIsBridgedEverySecondWithoutBackOff) {
  join();
  // Ninety failed attempts: the socket still comes back a second after the server.
  danmakutest::expectOutageBridgedAtFixedInterval(clock_.clock(), *socket_, server_,
                                                  ZunoDanmakuSocketV2::kReconnectDelay, 90);
  EXPECT_EQ(socket_->retryInterval(), 1);
}

TEST_F(DanmakuSocketV2Test, APortBeyond16BitsIsRefusedNotWrappedToAnother) {
  std::vector<ZunoDanmakuSocketEvent> events;
  std::mutex mutex;
  make("127.0.0.1", 65536 + server_.port());
  socket_->setObserver([&](const ZunoDanmakuSocketEvent& event) {
    std::lock_guard lock(mutex);
    events.push_back(event);
  });
  socket_->connect();
  ASSERT_TRUE(waitFor([&] { return socket_->isReconnectPending(); }));
  EXPECT_EQ(server_.acceptedCount(), 0u);
  std::lock_guard lock(mutex);
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[1].kind, ZunoDanmakuSocketEvent::Kind::Failed);
  EXPECT_NE(events[1].detail.find("not a usable host and port"), std::string::npos)
      << events[1].detail;
}

TEST_F(DanmakuSocketV2Test, AnImmediateRefusalBacksOffFromOneTo64Seconds) {
  make("not a host!", 80)->connect();
  ASSERT_TRUE(waitFor([&] { return socket_->isReconnectPending(); }));
  std::vector<int> intervals = {socket_->retryInterval()};
  for (int delay : {1, 2, 4, 8, 16, 32, 64, 64}) {
    clock_.advance(delay - 0.01);
    EXPECT_EQ(socket_->retryInterval(), intervals.back()) << "early at " << delay;
    clock_.advance(0.01);
    intervals.push_back(socket_->retryInterval());
  }
  EXPECT_EQ(intervals, (std::vector<int>{2, 4, 8, 16, 32, 64, 64, 64, 64}));
}

}  // namespace

namespace {

// A server that answers the handshake with its reply, a comment and a CUT_OFF in one write,
// then hangs up.
class SayAndHangUpSession final : public sitesim::TcpSession {
 public:
  using sitesim::TcpSession::TcpSession;

 protected:
  void onData(std::string_view) override {
    if (answered_)
      return;
    answered_ = true;
    sendTogether({CommentServerV2::packet(8, ""),
                  CommentServerV2::packet(5, CommentServerV2::danmuMessage("last words", "viewer")),
                  CommentServerV2::packet(5, R"({"cmd":"CUT_OFF","msg":"cut"})")});
    close();
  }

 private:
  bool answered_ = false;
};

TEST_F(DanmakuSocketV2Test, ACommentAndACutOffJustBeforeTheServerClosesBothArrive) {
  sitesim::TcpServer hostile(
      [](asio::ip::tcp::socket s) { return std::make_shared<SayAndHangUpSession>(std::move(s)); });
  ASSERT_TRUE(hostile.start());
  make("127.0.0.1", hostile.port())->connect();
  // Every connection gets both messages before its close; the socket then comes back.
  constexpr size_t kRounds = 5;
  for (size_t round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(waitFor([&] { return hostile.acceptedCount() == round; }));
    ASSERT_TRUE(waitFor([&] { return socket_->isReconnectPending(); }));
    ASSERT_TRUE(waitFor([&] {
      return recorder_.count(ZunoReceiveDanmakuNotification) == round &&
             recorder_.count(ZunoMediaPlayerCutOffNotification) == round;
    }));
    clock_.advance(ZunoDanmakuSocketV2::kReconnectDelay);
  }
  socket_->close();
  hostile.stop();
}

TEST_F(DanmakuSocketV2Test, TheSimulatorsLivelyRoomKeepsCommentsComing) {
  server_.useSampleScript();
  join();
  ASSERT_TRUE(waitFor([&] { return recorder_.count(ZunoLiveLordEnterNotification) == 1; }));
  EXPECT_EQ(recorder_.count(ZunoReceiveDanmakuNotification), 1u);
  EXPECT_EQ(recorder_.count(ZunoLiveDidReceiveGiftNotification), 1u);
  EXPECT_EQ(recorder_.count(ZunoMediaPlayerEndLiveNotification), 0u);
  server_.startTicker(0.01);
  ASSERT_TRUE(waitFor([&] { return recorder_.count(ZunoReceiveDanmakuNotification) >= 6; }));
  server_.stopTicker();
  for (const auto& p : recorder_.posted()) {
    if (p.name == ZunoReceiveDanmakuNotification) {
      EXPECT_TRUE(base::Json::parse(p.userInfo["danmaku"].string()))
          << p.userInfo["danmaku"].string();
    }
  }
}

TEST_F(DanmakuSocketV2Test, ABurstOfDistinctGiftsReachesTheRoomInBoundedTurnsWithEverySendCounted) {
  constexpr uint64_t kGifts = 5000;
  auto room = std::make_shared<GiftCounter>();
  join(room);
  const uint64_t before = room->events;

  std::string burst;
  for (uint64_t i = 0; i < kGifts; ++i) {
    burst += server_.commandPacket(R"({"cmd":"SEND_GIFT","data":{"uname":"viewer)" +
                                   std::to_string(i) + R"(","giftId":)" +
                                   std::to_string(i % 7 + 1) + R"(,"giftName":"飞机","num":1}})");
  }
  server_.sendToAll(burst);

  const auto& backlog = socket_->backlog();
  // The main loop is held (as a busy room's would be) until the socket's own thread has read
  // the whole burst: the backlog must hold it within its bound meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (backlog.giftSends() < kGifts && std::chrono::steady_clock::now() < deadline) {
    ASSERT_LE(backlog.size(), backlog.capacity());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(backlog.giftSends(), kGifts);
  EXPECT_LE(backlog.size(), backlog.capacity());
  EXPECT_EQ(room->sends, 0u);

  // The main loop's next pass tells one batch; each frame's worth of clock after it one more.
  base::RunLoop::main().runPending();
  EXPECT_LE(room->events - before, backlog.perTurn());
  size_t turns = 0;
  while (backlog.size() > 0 && turns < 1000) {
    const uint64_t heard = room->events;
    clock_.advance(ZunoDanmakuSocketBase::kBatchGap);
    EXPECT_LE(room->events - heard, backlog.perTurn());
    ++turns;
  }
  EXPECT_EQ(backlog.size(), 0u);
  EXPECT_EQ(room->sends, kGifts) << "merged or given way, every send is counted";
  EXPECT_LT(room->events - before, kGifts) << "a burst beyond the backlog is not shown one by one";
}

// The backlog between the connection's thread and the main thread holds at most 4 MiB: comments
// that each hold a packet's worth of tiny members, sent faster than a held main loop takes
// them, give way there long before the backlog's thousand events are reached.
TEST_F(DanmakuSocketV2Test, TheBacklogOfTheConnectionHoldsAtMostFourMebibytesWhileTheRoomIsBusy) {
  constexpr size_t kBound = 4 * 1024 * 1024;
  join();
  base::RunLoop::main().runPending();
  auto heavy = [](int n) {
    std::string body = CommentServerV2::danmuMessage("heavy " + std::to_string(n), "viewer");
    body.pop_back();
    for (int member = 0; body.size() < 16000; ++member)
      body += ",\"m" + std::to_string(member) + "\":0";
    return body + "}";
  };
  const std::string sample = heavy(0);
  size_t perComment = 0;
  for (const auto& event : ZunoDanmakuCommandTranslator::secondVersionFrame(
           ZunoDanmakuV2Decoder::kOpCommand, reinterpret_cast<const uint8_t*>(sample.data()),
           sample.size(), kRoom)) {
    perComment += ZunoRoomEventBacklog::heldBytes(event);
  }
  // Far fewer comments than the backlog's count bound hold more than twice the bytes bound.
  ASSERT_GT(perComment, kBound / 200);
  const size_t comments = 2 * kBound / perComment + 1;
  std::string flood;
  for (size_t i = 0; i < comments; ++i)
    flood += server_.commandPacket(heavy(int(i)));
  server_.sendToAll(flood);

  // Each comment is two events (the overlay's and the message); both kept and given way count.
  const auto& backlog = socket_->backlog();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (backlog.size() + backlog.dropped() < 2 * comments &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GE(backlog.size() + backlog.dropped(), 2 * comments);
  EXPECT_GT(backlog.dropped(), 0u);
  EXPECT_LE(backlog.heldBytes(), kBound);
  EXPECT_GT(backlog.heldBytes(), kBound / 2) << "a bound far below 4 MiB gives way too soon";
}

// A room that closes its connection in the middle of a flood has read gifts the main thread has
// not yet been told: they count all the same, carried by one last gift event at the close.
TEST_F(DanmakuSocketV2Test, GiftsReadAndStillWaitingAtTheCloseAreCountedByTheRoom) {
  constexpr uint64_t kGifts = 3000;
  auto room = std::make_shared<GiftCounter>();
  join(room);
  base::RunLoop::main().runPending();
  const uint64_t before = room->events;
  std::string burst;
  for (uint64_t i = 0; i < kGifts; ++i) {
    burst += server_.commandPacket(R"({"cmd":"SEND_GIFT","data":{"uname":"viewer)" +
                                   std::to_string(i) + R"(","giftId":3,"num":1}})");
  }
  server_.sendToAll(burst);
  // The main loop is held, as a busy room's is, until the socket's thread has read it all.
  const auto& backlog = socket_->backlog();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (backlog.giftSends() < kGifts && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(backlog.giftSends(), kGifts);
  const size_t gifts = recorder_.count(ZunoLiveDidReceiveGiftNotification);

  socket_->close();
  EXPECT_EQ(room->sends, kGifts);
  EXPECT_EQ(room->events - before, 1u) << "one event carries them";
  EXPECT_EQ(recorder_.count(ZunoLiveDidReceiveGiftNotification), gifts + 1);
  EXPECT_EQ(backlog.size(), 0u);
  settle();
  clock_.advance(1);
  EXPECT_EQ(room->events - before, 1u) << "nothing is told after the close";
}

}  // namespace
