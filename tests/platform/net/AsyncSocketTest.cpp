// The asynchronous socket against a real loopback server: framing of reads over split and
// coalesced arrivals, time-outs on the manual clock, refusals, and both ways a connection ends.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>

#include "platform/base/Clock.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/RunLoop.h"
#include "platform/net/AsyncSocket.h"
#include "site-sim/TcpServer.h"

namespace {

using net::AsyncSocket;
using net::SocketError;

// A server session that records what arrives and can be told what to send.
class RecordingSession final : public sitesim::TcpSession {
 public:
  using sitesim::TcpSession::TcpSession;
  // Returns a copy taken under the same lock that onData uses.
  std::string received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

 protected:
  void onData(std::string_view bytes) override {
    std::lock_guard lock(mutex_);
    received_.append(bytes);
  }

 private:
  std::mutex mutex_;
  std::string received_;
};

// One delegate callback: tag is meaningful only for reads and writes, and error only for a
// disconnect.
struct Event {
  enum Kind { Connect, Read, Write, Disconnect } kind;
  std::string data;
  long tag = 0;
  std::optional<SocketError> error;
};

// Records every callback and flags two breaches of the delegate contract: a callback running off
// the socket's queue, or two callbacks running at once.
class RecordingDelegate final : public net::AsyncSocketDelegate {
 public:
  explicit RecordingDelegate(std::shared_ptr<base::DispatchQueue> queue) : queue_(queue) {}

  void socketDidConnect(AsyncSocket&, const std::string&, uint16_t) override {
    record({Event::Connect, {}, 0, std::nullopt});
  }
  void socketDidRead(AsyncSocket&, std::vector<uint8_t> data, long tag) override {
    record({Event::Read, std::string(data.begin(), data.end()), tag, std::nullopt});
  }
  void socketDidWrite(AsyncSocket&, long tag) override { record({Event::Write, {}, tag, {}}); }
  void socketDidDisconnect(AsyncSocket&, std::optional<SocketError> error) override {
    record({Event::Disconnect, {}, 0, error});
  }

  // Returns a snapshot copy; count() and reads() filter that copy, so each call locks only once.
  std::vector<Event> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  size_t count(Event::Kind kind) {
    size_t n = 0;
    for (auto& e : events())
      n += e.kind == kind;
    return n;
  }
  std::vector<Event> reads() {
    std::vector<Event> out;
    for (auto& e : events()) {
      if (e.kind == Event::Read)
        out.push_back(e);
    }
    return out;
  }
  bool offQueue() const { return offQueue_.load(); }
  bool overlapped() const { return overlapped_.load(); }

 private:
  void record(Event event) {
    // The socket must call back on the queue it was made with.
    if (base::DispatchQueue::current() != queue_.get())
      offQueue_ = true;
    // inside_ counts callbacks in progress, so a non-zero value before the increment means another
    // callback is still running.
    if (inside_.fetch_add(1) != 0)
      overlapped_ = true;
    {
      std::lock_guard lock(mutex_);
      events_.push_back(std::move(event));
    }
    inside_.fetch_sub(1);
  }

  std::shared_ptr<base::DispatchQueue> queue_;
  std::mutex mutex_;
  std::vector<Event> events_;
  std::atomic<int> inside_{0};
  std::atomic<bool> offQueue_{false};
  std::atomic<bool> overlapped_{false};
};

class AsyncSocketTest : public ::testing::Test {
 protected:
  // The server factory keeps every session so tests can drive the most recent one. The socket
  // reports to the recording delegate on a serial queue.
  void SetUp() override {
    server_ = std::make_unique<sitesim::TcpServer>([this](asio::ip::tcp::socket socket) {
      auto session = std::make_shared<RecordingSession>(std::move(socket));
      std::lock_guard lock(mutex_);
      sessions_.push_back(session);
      return session;
    });
    ASSERT_TRUE(server_->start());
    queue_ = base::DispatchQueue::makeSerial("socket-test");
    delegate_ = std::make_shared<RecordingDelegate>(queue_);
    socket_ = AsyncSocket::make(delegate_, queue_);
  }
  void TearDown() override {
    socket_->disconnect();
    server_->stop();
  }

  // Runs the main loop until the predicate holds or 10 seconds pass.
  bool waitFor(const std::function<bool()>& predicate) {
    return base::RunLoop::main().runUntil(predicate, 10.0);
  }
  // The most recently accepted session, or null before any.
  std::shared_ptr<RecordingSession> session() {
    std::lock_guard lock(mutex_);
    return sessions_.empty() ? nullptr : sessions_.back();
  }
  size_t sessionCount() {
    std::lock_guard lock(mutex_);
    return sessions_.size();
  }
  // Waits for both ends: the delegate's Connect and the server-side session.
  void connect() {
    ASSERT_TRUE(socket_->connect("127.0.0.1", server_->port(), 30));
    ASSERT_TRUE(waitFor([&] { return delegate_->count(Event::Connect) == 1 && session(); }));
  }

  // Time-outs in these tests move only when clock_ is advanced, as the time-out tests rely on.
  base::ScopedManualClock clock_;
  std::unique_ptr<sitesim::TcpServer> server_;
  std::mutex mutex_;
  std::vector<std::shared_ptr<RecordingSession>> sessions_;
  std::shared_ptr<base::DispatchQueue> queue_;
  std::shared_ptr<RecordingDelegate> delegate_;
  std::shared_ptr<AsyncSocket> socket_;
};

// Ten bytes arrive in pieces split at offsets 1, 3, 4 and 9. They must come out as one read of
// exactly 10 bytes with tag 7. The 5-second time-out never fires because the clock is not
// advanced.
TEST_F(AsyncSocketTest, SplitArrivalsMakeOneExactRead) {
  connect();
  socket_->readToLength(10, 5, 7);
  session()->sendSplit("0123456789", {1, 3, 4, 9});
  ASSERT_TRUE(waitFor([&] { return delegate_->reads().size() == 1; }));
  auto reads = delegate_->reads();
  EXPECT_EQ(reads[0].data, "0123456789");
  EXPECT_EQ(reads[0].tag, 7);
}

// Three reads are queued before any data. One arrival of 14 bytes is cut into 4 and 6 bytes, and
// the remaining "tail" goes to the readAvailable. Callbacks must run on the socket's queue and one
// at a time.
TEST_F(AsyncSocketTest, CoalescedArrivalServesQueuedReadsInOrder) {
  connect();
  socket_->readToLength(4, AsyncSocket::kNoTimeout, 1);
  socket_->readToLength(6, AsyncSocket::kNoTimeout, 2);
  socket_->readAvailable(AsyncSocket::kNoTimeout, 3);
  session()->sendTogether({"AAAA", "BBBBBB", "tail"});
  ASSERT_TRUE(waitFor([&] { return delegate_->reads().size() == 3; }));
  auto reads = delegate_->reads();
  EXPECT_EQ(reads[0].data, "AAAA");
  EXPECT_EQ(reads[0].tag, 1);
  EXPECT_EQ(reads[1].data, "BBBBBB");
  EXPECT_EQ(reads[1].tag, 2);
  EXPECT_EQ(reads[2].data, "tail");
  EXPECT_EQ(reads[2].tag, 3);
  EXPECT_FALSE(delegate_->offQueue());
  EXPECT_FALSE(delegate_->overlapped());
}

// Three bytes arrive for a 2-byte read; the extra "z" stays buffered and is handed to the next
// read.
TEST_F(AsyncSocketTest, BytesArrivingBeforeAReadWaitForIt) {
  connect();
  socket_->readToLength(2, AsyncSocket::kNoTimeout, 1);
  session()->send("xyz");
  ASSERT_TRUE(waitFor([&] { return delegate_->reads().size() == 1; }));
  socket_->readAvailable(AsyncSocket::kNoTimeout, 2);
  ASSERT_TRUE(waitFor([&] { return delegate_->reads().size() == 2; }));
  EXPECT_EQ(delegate_->reads()[1].data, "z");
}

// Tags 11 and 12 must be confirmed in the order the writes were issued.
TEST_F(AsyncSocketTest, WritesArriveInOrderAndAreConfirmed) {
  connect();
  socket_->write({'h', 'i'}, AsyncSocket::kNoTimeout, 11);
  socket_->write({'!', '!'}, AsyncSocket::kNoTimeout, 12);
  ASSERT_TRUE(waitFor([&] { return session()->received() == "hi!!"; }));
  ASSERT_TRUE(waitFor([&] { return delegate_->count(Event::Write) == 2; }));
  std::vector<long> tags;
  for (auto& e : delegate_->events()) {
    if (e.kind == Event::Write)
      tags.push_back(e.tag);
  }
  EXPECT_EQ(tags, (std::vector<long>{11, 12}));
}

TEST_F(AsyncSocketTest, ReadTimeOutRunsOnTheClockAndDisconnects) {
  connect();
  socket_->readToLength(4, 10, 1);
  // Let the read reach the transport before time moves.
  ASSERT_TRUE(waitFor([&] { return true; }));
  clock_.advance(9.5);
  EXPECT_EQ(delegate_->count(Event::Disconnect), 0u);
  // The total of 10.5 seconds passes the 10-second limit, so the read fails with ReadTimeout and
  // the socket disconnects.
  clock_.advance(1);
  ASSERT_TRUE(waitFor([&] { return delegate_->count(Event::Disconnect) == 1; }));
  auto events = delegate_->events();
  ASSERT_TRUE(events.back().error.has_value());
  EXPECT_EQ(events.back().error->code, SocketError::Code::ReadTimeout);
  EXPECT_TRUE(socket_->isDisconnected());
}

// After the read completes, 30 seconds on the clock must trigger nothing.
TEST_F(AsyncSocketTest, ASatisfiedReadCancelsItsTimeOut) {
  connect();
  socket_->readToLength(3, 10, 1);
  session()->send("abc");
  ASSERT_TRUE(waitFor([&] { return delegate_->reads().size() == 1; }));
  clock_.advance(30);
  // Runs the loop for 50 ms of real time with a predicate that never holds, giving any stray timer
  // a chance to fire.
  base::RunLoop::main().runUntil([] { return false; }, 0.05);
  EXPECT_EQ(delegate_->count(Event::Disconnect), 0u);
  EXPECT_TRUE(socket_->isConnected());
}

// Each case is rejected synchronously: empty host, a space, a slash, port 0, an unclosed bracket,
// or "..". The final Disconnect count of 0 shows that a refusal reports no event.
TEST_F(AsyncSocketTest, ImmediateRefusalsAnswerFalse) {
  struct Case {
    std::string host;
    uint16_t port;
  } cases[] = {{"", 80}, {"bad host", 80}, {"a/b", 80}, {"127.0.0.1", 0}, {"[::1", 80}, {"..", 80}};
  for (const auto& c : cases) {
    EXPECT_FALSE(socket_->connect(c.host, c.port, 5)) << c.host << ":" << c.port;
  }
  EXPECT_TRUE(socket_->isDisconnected());
  // Already connecting: refused at once too.
  ASSERT_TRUE(socket_->connect("127.0.0.1", server_->port(), 5));
  EXPECT_FALSE(socket_->connect("127.0.0.1", server_->port(), 5));
  ASSERT_TRUE(waitFor([&] { return delegate_->count(Event::Connect) == 1; }));
  EXPECT_EQ(delegate_->count(Event::Disconnect), 0u);
}

// The port refuses connections once the server stops. connect() still returns true, and the
// failure arrives later as a Disconnect with ConnectFailed and no Connect.
TEST_F(AsyncSocketTest, RefusedConnectReportsAnError) {
  uint16_t closedPort = server_->port();
  server_->stop();
  ASSERT_TRUE(socket_->connect("127.0.0.1", closedPort, 30));
  ASSERT_TRUE(waitFor([&] { return delegate_->count(Event::Disconnect) == 1; }));
  auto events = delegate_->events();
  EXPECT_EQ(delegate_->count(Event::Connect), 0u);
  ASSERT_TRUE(events.back().error.has_value());
  EXPECT_EQ(events.back().error->code, SocketError::Code::ConnectFailed);
}

// "bye" arrives before the close and is delivered as one read; the Disconnect then carries
// ClosedByRemote.
TEST_F(AsyncSocketTest, RemoteCloseEndsTheConnectionWithAnError) {
  connect();
  socket_->readAvailable(AsyncSocket::kNoTimeout, 1);
  session()->send("bye");
  session()->close();
  ASSERT_TRUE(waitFor([&] { return delegate_->count(Event::Disconnect) == 1; }));
  auto events = delegate_->events();
  EXPECT_EQ(delegate_->reads().size(), 1u);
  ASSERT_TRUE(events.back().error.has_value());
  EXPECT_EQ(events.back().error->code, SocketError::Code::ClosedByRemote);
}

// Reads length-prefixed records the way the comment protocols do: a one-byte length, then the
// body, each read queued from the callback of the one before.
class FramingDelegate final : public net::AsyncSocketDelegate {
 public:
  // Queues the first header read as soon as the connection opens.
  void socketDidConnect(AsyncSocket& socket, const std::string&, uint16_t) override {
    socket.readToLength(1, AsyncSocket::kNoTimeout, kHeader);
    connected_ = true;
  }
  // The header byte is the body length. For example, record("last") sends "\x04last", so the next
  // read asks for 4 bytes.
  void socketDidRead(AsyncSocket& socket, std::vector<uint8_t> data, long tag) override {
    std::lock_guard lock(mutex_);
    if (tag == kHeader) {
      socket.readToLength(data[0], AsyncSocket::kNoTimeout, kBody);
      return;
    }
    records_.emplace_back(data.begin(), data.end());
    // Stops queuing reads after stopAfter_ records; the default of SIZE_MAX keeps reading.
    if (records_.size() < stopAfter_)
      socket.readToLength(1, AsyncSocket::kNoTimeout, kHeader);
  }
  // Records the count at disconnect so the test can check that records were delivered before the
  // close, not after.
  void socketDidDisconnect(AsyncSocket&, std::optional<SocketError> error) override {
    std::lock_guard lock(mutex_);
    recordsAtDisconnect_ = records_.size();
    error_ = error;
    disconnected_ = true;
  }

  void stopAfter(size_t records) { stopAfter_ = records; }
  bool connected() const { return connected_.load(); }
  bool disconnected() {
    std::lock_guard lock(mutex_);
    return disconnected_;
  }
  std::vector<std::string> records() {
    std::lock_guard lock(mutex_);
    return records_;
  }
  size_t recordsAtDisconnect() {
    std::lock_guard lock(mutex_);
    return recordsAtDisconnect_;
  }
  std::optional<SocketError> error() {
    std::lock_guard lock(mutex_);
    return error_;
  }

 private:
  static constexpr long kHeader = 1;
  static constexpr long kBody = 2;
  std::mutex mutex_;
  size_t stopAfter_ = SIZE_MAX;
  std::atomic<bool> connected_{false};
  std::vector<std::string> records_;
  size_t recordsAtDisconnect_ = 0;
  std::optional<SocketError> error_;
  bool disconnected_ = false;
};

// The length is a single byte, so a body must be at most 255 bytes long.
std::string record(const std::string& body) {
  return std::string(1, static_cast<char>(body.size())) + body;
}

TEST_F(AsyncSocketTest, EverythingReceivedBeforeThePeersCloseIsReadBeforeTheCloseIsReported) {
  // In the second case, "\x09" and "abc" are separate literals so that the hex escape does not
  // absorb "abc". The header promises 9 bytes but only 3 follow, so that record never completes.
  struct Case {
    const char* what;
    std::vector<std::string> sent;  // records sent together, then the close
    std::string tail;               // raw bytes after them
    size_t stopAfter;               // the reader stops asking after this many records
    std::vector<std::string> expected;
  } cases[] = {
      {"whole records",
       {"comment", "CUT_OFF", "last"},
       "",
       SIZE_MAX,
       {"comment", "CUT_OFF", "last"}},
      {"a truncated record after them",
       {"comment", "CUT_OFF"},
       "\x09"
       "abc",
       SIZE_MAX,
       {"comment", "CUT_OFF"}},
      {"a reader that stops asking", {"one", "two", "three"}, "", 2, {"one", "two"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto framing = std::make_shared<FramingDelegate>();
    framing->stopAfter(c.stopAfter);
    auto socket = AsyncSocket::make(framing, queue_);
    // Counted before connecting, because sessions from earlier cases remain in sessions_.
    size_t sessions = sessionCount();
    ASSERT_TRUE(socket->connect("127.0.0.1", server_->port(), 30));
    ASSERT_TRUE(waitFor([&] { return sessionCount() == sessions + 1 && framing->connected(); }));
    // The reader is busy (its queue held) while everything arrives and the server hangs up.
    std::promise<void> busy;
    // Blocks the serial queue until the promise is set, so no callback can run until all the data
    // has arrived and the server has closed.
    queue_->async([held = busy.get_future().share()] { held.wait(); });
    std::vector<std::string> packets;
    for (const auto& body : c.sent)
      packets.push_back(record(body));
    if (!c.tail.empty())
      packets.push_back(c.tail);
    auto server = session();
    server->sendTogether(packets);
    server->close();
    // The queue is released only after the server side is closed, so the close and the data are
    // both pending together.
    ASSERT_TRUE(waitFor([&] { return !server->isOpen(); }));
    busy.set_value();
    // The close is reported in every case, and only after every whole record asked for.
    ASSERT_TRUE(waitFor([&] { return framing->disconnected(); }));
    EXPECT_EQ(framing->records(), c.expected);
    EXPECT_EQ(framing->recordsAtDisconnect(), c.expected.size());
    ASSERT_TRUE(framing->error().has_value());
    EXPECT_EQ(framing->error()->code, SocketError::Code::ClosedByRemote);
    EXPECT_TRUE(socket->isDisconnected());
  }
}

// The pending 100-byte read is dropped, and its 5-second time-out must not fire after the clock
// moves 10 seconds.
TEST_F(AsyncSocketTest, LocalDisconnectReportsNoErrorAndDropsPendingReads) {
  connect();
  socket_->readToLength(100, 5, 1);
  socket_->disconnect();
  ASSERT_TRUE(waitFor([&] { return delegate_->count(Event::Disconnect) == 1; }));
  EXPECT_FALSE(delegate_->events().back().error.has_value());
  // Its read time-out is gone with it, and a second disconnect says nothing more.
  clock_.advance(10);
  socket_->disconnect();
  base::RunLoop::main().runUntil([] { return false; }, 0.05);
  EXPECT_EQ(delegate_->count(Event::Disconnect), 1u);
  EXPECT_EQ(delegate_->reads().size(), 0u);
}

// The same socket object connects again after a disconnect.
TEST_F(AsyncSocketTest, ConnectsAgainAfterADisconnect) {
  connect();
  socket_->disconnect();
  ASSERT_TRUE(waitFor([&] { return delegate_->count(Event::Disconnect) == 1; }));
  ASSERT_TRUE(socket_->connect("127.0.0.1", server_->port(), 30));
  ASSERT_TRUE(waitFor([&] { return delegate_->count(Event::Connect) == 2; }));
  // Waiting for the second accept makes session() return the new connection, not the old one.
  ASSERT_TRUE(waitFor([&] { return server_->acceptedCount() == 2; }));
  socket_->readToLength(2, AsyncSocket::kNoTimeout, 5);
  ASSERT_TRUE(waitFor([&] { return session() && session()->isOpen(); }));
  session()->send("ok");
  ASSERT_TRUE(waitFor([&] { return delegate_->reads().size() == 1; }));
  EXPECT_EQ(delegate_->reads()[0].data, "ok");
}

// A zero time-out races against the loopback connect.
TEST_F(AsyncSocketTest, ConnectTimeOutRunsOnTheClock) {
  // A connect that cannot finish in time: no listener answers on a non-routable name lookup,
  // so use the listener but make the time-out zero.
  ASSERT_TRUE(socket_->connect("127.0.0.1", server_->port(), 0));
  // Gives a time-out that is already due the chance to fire.
  clock_.advance(0);
  ASSERT_TRUE(waitFor(
      [&] { return delegate_->count(Event::Disconnect) + delegate_->count(Event::Connect) >= 1; }));
  // The extra 50 ms lets a second event appear if both the connect and the time-out fired.
  base::RunLoop::main().runUntil([] { return false; }, 0.05);
  // Either the connect won the race or the time-out did; never both.
  EXPECT_EQ(delegate_->count(Event::Disconnect) + delegate_->count(Event::Connect), 1u);
}

// The delegate is released while a read is pending. weak.expired() shows that the socket held no
// strong reference to it. Data then arrives and must reach no callback.
TEST_F(AsyncSocketTest, NoEventsReachAGoneDelegate) {
  connect();
  socket_->readAvailable(AsyncSocket::kNoTimeout, 1);
  std::weak_ptr<RecordingDelegate> weak = delegate_;
  delegate_.reset();
  EXPECT_TRUE(weak.expired());
  session()->send("late");
  base::RunLoop::main().runUntil([] { return false; }, 0.1);
  delegate_ = std::make_shared<RecordingDelegate>(queue_);  // for TearDown
}

}  // namespace
