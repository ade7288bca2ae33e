// The first-version comment socket against the simulator's server over loopback, on the
// manual clock: hello and echoes, packets and commands, framing faults, silence and drops.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "DanmakuSocketTestSupport.h"
#include "danmaku/ZunoDanmakuNotifications.h"
#include "danmaku/ZunoDanmakuSocket.h"
#include "danmaku/ZunoDanmakuSocketGroup.h"
#include "platform/base/Clock.h"
#include "platform/base/Json.h"
#include "site-sim/CommentServerV1.h"

namespace {

using danmakutest::NoticeRecorder;
using danmakutest::Posted;
using danmakutest::settle;
using danmakutest::waitFor;
using sitesim::CommentServerV1;

class DanmakuSocketV1Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.start());
    server_.setViewerCount(1);
    ZunoDanmakuSocket::setDefaultCommentServer("127.0.0.1", server_.port());
  }
  void TearDown() override {
    ZunoDanmakuSocketGroup::closeSocket(socket_);
    server_.stop();
  }

  // Made through the group, as the overlay does for a room without a comment host.
  void connect(int64_t room = 1000, int64_t user = 0) {
    for (const auto& left : ZunoDanmakuSocketGroup::sharedZunoDanmakuSocketGroup().socketGroup())
      ZunoDanmakuSocketGroup::closeSocket(left);  // nothing left over from other tests
    auto made = ZunoDanmakuSocketGroup::sharedZunoDanmakuSocketGroup().newZunoDanmakuSocketWithCid(
        room, user, "", base::Value("9999"));
    socket_ = std::dynamic_pointer_cast<ZunoDanmakuSocket>(made);
    ASSERT_TRUE(socket_);
    socket_->connect();
    ASSERT_TRUE(waitFor([&] { return server_.greetingCount() == 1; }));
    ASSERT_TRUE(waitFor([&] { return !recorder_.posted().empty(); }));  // the hello's answer
  }
  void expectReconnectAfter(double seconds, size_t greetings) {
    danmakutest::expectReconnectAfter(clock_.clock(), *socket_, server_, seconds, greetings);
  }

  base::ScopedManualClock clock_;
  CommentServerV1 server_;
  NoticeRecorder recorder_;
  std::shared_ptr<ZunoDanmakuSocket> socket_;
};

TEST_F(DanmakuSocketV1Test, HelloThenAnEchoEvery30Seconds) {
  connect(1000, 0);
  EXPECT_EQ(server_.greetings()[0],
            std::string("\x01\x01\x00\x0C\x00\x00\x03\xE8\x00\x00\x00\x00", 12));
  EXPECT_EQ(server_.keepAliveCount(), 0u);
  clock_.advance(29.9);
  settle();
  EXPECT_EQ(server_.keepAliveCount(), 0u);
  clock_.advance(0.1);
  ASSERT_TRUE(waitFor([&] { return server_.keepAliveCount() == 1; }));
  EXPECT_EQ(server_.events().back().raw, std::string("\x01\x02\x00\x04", 4));
  // The server answers the echo with a count; until that arrives the read issued after the
  // hello's answer is still pending and would time out at 40 s within the next advance.
  ASSERT_TRUE(waitFor([&] { return recorder_.count(ZunoRoomOnlineChangeNotification) == 2; }));
  clock_.advance(30);
  ASSERT_TRUE(waitFor([&] { return server_.keepAliveCount() == 2; }));
}

TEST_F(DanmakuSocketV1Test, CountsTextsAndCommands) {
  std::vector<std::string> script = {server_.viewerCountPacket(42),
                                     CommentServerV1::textPacket("plain \"text\"")};
  for (const auto& c : CommentServerV1::sampleCommands())
    script.push_back(server_.commandPacket(c));
  server_.setScript(script);
  connect(1000, 7);

  std::vector<std::string> expected = {
      ZunoRoomOnlineChangeNotification,   ZunoReceiveDanmakuNotification,
      ZunoReceiveDanmakuNotification,     ZunoMediaPlayerEndLiveNotification,
      ZunoMediaPlayerEndLiveNotification, ZunoMediaPlayerEndLiveNotification,
      ZunoMediaPlayerEndLiveNotification, ZunoMediaPlayerEndLiveNotification};
  ASSERT_TRUE(waitFor([&] { return recorder_.namesWithoutCount(1).size() == expected.size(); }));
  settle();
  EXPECT_EQ(recorder_.namesWithoutCount(1), expected);
  const auto& posted = recorder_.posted();  // [0] is the hello's answer
  EXPECT_EQ(posted[1].userInfo["count"].intValue(), 42);
  EXPECT_EQ(posted[2].userInfo["danmaku"].string(), "plain \"text\"");
  EXPECT_EQ(posted[2].userInfo["cid"].intValue(), 1000);
  auto comment = base::Json::parse(posted[3].userInfo["danmaku"].string());
  ASSERT_TRUE(comment);
  EXPECT_EQ((*comment)[1].string(), "hello anchor");
  for (size_t i = 4; i < posted.size(); ++i) {
    EXPECT_TRUE(posted[i].userInfo.isNull());
    EXPECT_TRUE(posted[i].onMainThread);
  }
}

TEST_F(DanmakuSocketV1Test, SplitAndCoalescedPackets) {
  connect();
  std::string a = server_.commandPacket(R"({"cmd":"END"})");
  std::string b = server_.viewerCountPacket(9);
  std::string c = CommentServerV1::textPacket("hi");
  server_.sendSplitToAll(a + b + c, {1, 3, 4, a.size() - 1, a.size() + 2, a.size() + b.size() + 5});
  server_.sendTogetherToAll({c, b, a});
  std::vector<std::string> expected = {
      ZunoMediaPlayerEndLiveNotification, ZunoRoomOnlineChangeNotification,
      ZunoReceiveDanmakuNotification,     ZunoReceiveDanmakuNotification,
      ZunoRoomOnlineChangeNotification,   ZunoMediaPlayerEndLiveNotification};
  ASSERT_TRUE(waitFor([&] { return recorder_.namesWithoutCount(1).size() == expected.size(); }));
  EXPECT_EQ(recorder_.namesWithoutCount(1), expected);
}

TEST_F(DanmakuSocketV1Test, UnframeableBytesAreDiscardedAndTheConnectionStays) {
  connect();
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"unlisted type", std::string("\x00\x09\x00\x08garbage!", 12)},
      {"length below the header", CommentServerV1::packet(2, "", 2)},
      {"length zero", CommentServerV1::packet(4, "", 0)},
  };
  // The socket tells its observer each time it throws bytes away: the next packet is sent only
  // then, so the bad bytes arrive on their own.
  auto discarded = std::make_shared<std::atomic<int>>(0);
  socket_->setObserver([discarded](const ZunoDanmakuSocketEvent& event) {
    if (event.kind == ZunoDanmakuSocketEvent::Kind::WrongProtocol)
      ++*discarded;
  });
  size_t ends = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = discarded->load();
    server_.sendToAll(c.bytes);
    ASSERT_TRUE(waitFor([&] { return discarded->load() == before + 1; }));
    server_.sendToAll(server_.commandPacket(R"({"cmd":"CLOSE"})"));
    ++ends;
    ASSERT_TRUE(
        waitFor([&] { return recorder_.count(ZunoMediaPlayerEndLiveNotification) == ends; }));
  }
  // Bad JSON and bad UTF-8 are dropped packet by packet.
  server_.sendTogetherToAll({server_.commandPacket("{not json"),
                             CommentServerV1::textPacket(std::string("\xC3\x28", 2)),
                             server_.commandPacket(R"({"cmd":"END"})")});
  ASSERT_TRUE(waitFor([&] { return recorder_.count(ZunoMediaPlayerEndLiveNotification) == 4; }));
  EXPECT_EQ(recorder_.count(ZunoReceiveDanmakuNotification), 0u);
  EXPECT_EQ(server_.acceptedCount(), 1u);
}

// A packet beyond what any message takes ends the connection as soon as its header is in:
// what came before it is told, nothing of it or after it, and the socket says hello again
// after the version's delay.
TEST_F(DanmakuSocketV1Test, APacketBeyondWhatAnyMessageTakesEndsTheConnectionAtItsHeader) {
  connect();
  const std::string tooLong =
      CommentServerV1::textPacket(std::string(ZunoDanmakuV1Decoder::kMaxPacketLength - 3, 'x'));
  server_.sendTogetherToAll(
      {server_.viewerCountPacket(42), tooLong, server_.commandPacket(R"({"cmd":"END"})")});
  expectReconnectAfter(ZunoDanmakuSocket::kReconnectDelay, 2);
  EXPECT_EQ(recorder_.namesWithoutCount(1),
            std::vector<std::string>{ZunoRoomOnlineChangeNotification});
  EXPECT_EQ(recorder_.count(ZunoReceiveDanmakuNotification), 0u);
  EXPECT_EQ(recorder_.count(ZunoMediaPlayerEndLiveNotification), 0u);
}

TEST_F(DanmakuSocketV1Test, ASilentServerIsLeftAfter10SecondsAndTriedAgain10SecondsLater) {
  server_.setSilent(true);
  auto made = ZunoDanmakuSocket::initWithCid(1000, 0);
  socket_ = made;
  socket_->connect();
  ASSERT_TRUE(waitFor([&] { return server_.greetingCount() == 1; }));
  clock_.advance(9.9);
  settle();
  EXPECT_TRUE(socket_->isConnectionOpen());
  clock_.advance(0.1);
  expectReconnectAfter(ZunoDanmakuSocket::kReconnectDelay, 2);
}

TEST_F(DanmakuSocketV1Test, ADroppedConnectionComesBackCleanAfter10Seconds) {
  connect();
  // Half a packet, then the connection drops: the new connection must not glue its first
  // bytes to this stale half.
  std::string packet = CommentServerV1::textPacket("whole");
  server_.sendToAll(packet.substr(0, 5));
  settle();
  server_.dropAll();
  expectReconnectAfter(ZunoDanmakuSocket::kReconnectDelay, 2);
  server_.sendToAll(packet);
  ASSERT_TRUE(waitFor([&] { return recorder_.count(ZunoReceiveDanmakuNotification) == 1; }));
  // The server counts the new greeting before it answers it, so the viewer count it answers
  // with may come after the comment.
  const auto& posted = recorder_.posted();
  const auto comment = std::find_if(posted.rbegin(), posted.rend(), [](const Posted& p) {
    return p.name == ZunoReceiveDanmakuNotification;
  });
  EXPECT_EQ(comment->userInfo["danmaku"].string(), "whole");
  // The old connection's echo loop is gone: one echo per 30 s from the new hello on.
  clock_.advance(30);
  ASSERT_TRUE(waitFor([&] { return server_.keepAliveCount() == 1; }));
  settle();
  EXPECT_EQ(server_.keepAliveCount(), 1u);
}

TEST_F(DanmakuSocketV1Test, AFailedFirstConnectIsRetried) {
  uint16_t port = server_.port();
  server_.stop();
  socket_ = ZunoDanmakuSocket::initWithCid(1000, 0);
  socket_->connect();
  ASSERT_TRUE(waitFor([&] { return socket_->isReconnectPending(); }));
  ASSERT_TRUE(server_.start(port));
  clock_.advance(1);
  ASSERT_TRUE(waitFor([&] { return server_.greetingCount() == 1; }));
}

TEST_F(DanmakuSocketV1Test, CloseDuringAPendingReconnect) {
  connect();
  server_.dropAll();
  ASSERT_TRUE(waitFor([&] { return socket_->isReconnectPending(); }));
  ZunoDanmakuSocketGroup::closeSocket(socket_);
  EXPECT_TRUE(socket_->isClosed());
  EXPECT_FALSE(socket_->isReconnectPending());
  clock_.advance(60);
  settle();
  EXPECT_EQ(server_.acceptedCount(), 1u);
}

}  // namespace

namespace {

TEST_F(DanmakuSocketV1Test, AnOutageAfterJoiningIsBridgedEveryTenSecondsWithoutBackOff) {
  connect();
  // Twelve failed attempts (two minutes down): comments are back ten seconds after the server.
  danmakutest::expectOutageBridgedAtFixedInterval(clock_.clock(), *socket_, server_,
                                                  ZunoDanmakuSocket::kReconnectDelay, 12);
  EXPECT_EQ(socket_->retryInterval(), 1);
}

}  // namespace
