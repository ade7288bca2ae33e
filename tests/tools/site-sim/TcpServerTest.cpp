// The TCP server base with a small recording session.
#include <gtest/gtest.h>

#include <mutex>

#include "RawClient.h"
#include "platform/base/RunLoop.h"
#include "site-sim/TcpServer.h"
#include "tests/support/SlowBuild.h"

namespace {

using sitesimtest::RawClient;

// Records what the client sends and whether the session has closed; the mutex and the atomic let
// the test thread read what the session's callbacks write.
class RecordingSession : public sitesim::TcpSession {
 public:
  using TcpSession::TcpSession;
  std::string received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  bool closed() const { return closed_.load(); }

 protected:
  // Every session greets with these six bytes, which is why each test reads six bytes before
  // anything else.
  void onOpen() override { send("hello\n"); }
  void onData(std::string_view bytes) override {
    std::lock_guard<std::mutex> lock(mutex_);
    received_ += bytes;
  }
  void onClosed() override { closed_ = true; }

 private:
  mutable std::mutex mutex_;
  std::string received_;
  std::atomic<bool> closed_{false};
};

class TcpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.start());
    ASSERT_NE(server_.port(), 0);
  }
  // Polls until the server lists a session, then takes the newest. The cast holds because the
  // factory below makes only RecordingSession. It returns nullptr if none appears in time.
  std::shared_ptr<RecordingSession> waitForSession() {
    testsupport::waitFor([&] { return !server_.sessions().empty(); }, 5);
    auto sessions = server_.sessions();
    return sessions.empty() ? nullptr : std::static_pointer_cast<RecordingSession>(sessions.back());
  }
  // Reads until at least n bytes arrive or the read fails. A read can bring more than n bytes, and
  // the equality checks then catch the extra.
  std::string readExactly(RawClient& client, size_t n) {
    std::string out;
    std::error_code ec;
    while (out.size() < n && !ec)
      out += client.readSome(ec);
    return out;
  }

  sitesim::TcpServer server_{[](asio::ip::tcp::socket socket) {
    return std::make_shared<RecordingSession>(std::move(socket));
  }};
};

// The two writes of six bytes each make twelve, so the wait ends once both have arrived in order.
TEST_F(TcpServerTest, DeliversInOrderAndRecordsWhatClientsSend) {
  RawClient client(server_.port());
  auto session = waitForSession();
  ASSERT_TRUE(session);
  EXPECT_TRUE(session->isOpen());
  EXPECT_EQ(readExactly(client, 6), "hello\n");

  client.write("ping-1");
  client.write("ping-2");
  testsupport::waitFor([&] { return session->received().size() == 12; }, 5);
  EXPECT_EQ(session->received(), "ping-1ping-2");

  // The expected "abcdef" needs "f" to queue behind the delayed "e": sends keep their call order
  // even across a delay.
  session->send("a");
  session->sendTogether({"b", "c", "d"});
  session->sendAfter(0.05, "e");
  session->send("f");
  EXPECT_EQ(readExactly(client, 6), "abcdef");
  EXPECT_EQ(server_.acceptedCount(), 1u);
}

// Offsets {3, 3, 1, 7, 99} give the cut points 3 and 7, because the repeated 3, the backward 1 and
// the out-of-range 99 are dropped. That sends "012", "3456" and "789" with 0.3 between pieces, so
// the first read sees only "012".
TEST_F(TcpServerTest, SplitWritesArriveAsSeparatePieces) {
  RawClient client(server_.port());
  auto session = waitForSession();
  ASSERT_TRUE(session);
  EXPECT_EQ(readExactly(client, 6), "hello\n");

  // Offsets out of order or out of range are ignored.
  session->sendSplit("0123456789", {3, 3, 1, 7, 99}, 0.3);
  std::error_code ec;
  EXPECT_EQ(client.readSome(ec), "012");
  EXPECT_EQ(readExactly(client, 7), "3456789");
}

// close() sends the queued "last words" before closing and ignores later sends. drop() ends the
// connection so that the client reads nothing and gets connection_reset.
TEST_F(TcpServerTest, CloseFlushesFirstAndDropResets) {
  {
    RawClient client(server_.port());
    auto session = waitForSession();
    ASSERT_TRUE(session);
    session->send("last words");
    session->close();
    session->send("never sent");
    EXPECT_EQ(client.readToEnd(), "hello\nlast words");
    testsupport::waitFor([&] { return session->closed(); }, 5);
    EXPECT_TRUE(session->closed());
    EXPECT_FALSE(session->isOpen());
  }
  testsupport::waitFor([&] { return server_.sessions().empty(); }, 5);
  {
    RawClient client(server_.port());
    auto session = waitForSession();
    ASSERT_TRUE(session);
    EXPECT_EQ(readExactly(client, 6), "hello\n");
    session->drop();
    std::error_code ec;
    std::string rest = client.readSome(ec);
    EXPECT_TRUE(rest.empty());
    EXPECT_EQ(ec, asio::error::connection_reset);
  }
}

// Holding the shared_ptr keeps the session object alive after the client hangs up, while the
// server takes it off its list. stop() closes the still-open session, and later calls on it only
// leave it closed.
TEST_F(TcpServerTest, ClientHangUpEndsTheSessionAndStopOutlivesHeldSessions) {
  std::shared_ptr<RecordingSession> held;
  {
    RawClient client(server_.port());
    held = waitForSession();
    ASSERT_TRUE(held);
  }
  testsupport::waitFor([&] { return held->closed(); }, 5);
  EXPECT_TRUE(held->closed());
  EXPECT_TRUE(server_.sessions().empty());

  RawClient second(server_.port());
  auto open = waitForSession();
  ASSERT_TRUE(open);
  server_.stop();
  EXPECT_FALSE(server_.isRunning());
  EXPECT_TRUE(open->closed());
  // Sessions a test still holds stay usable as objects after the server has gone.
  open->send("ignored");
  open->drop();
  EXPECT_FALSE(open->isOpen());
}

}  // namespace
