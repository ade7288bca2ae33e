// What a comment socket tells its diagnostic observer, against the simulator's comment servers
// over loopback and on the manual clock: a closed port, a listener that never takes the
// connection, a silent server, a server of the other protocol version, a server that closes,
// packets it cannot read, and an unusable host.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DanmakuSocketTestSupport.h"
#include "danmaku/ZunoDanmakuSocket.h"
#include "danmaku/ZunoDanmakuSocketGroup.h"
#include "danmaku/ZunoDanmakuSocketV2.h"
#include "platform/base/Clock.h"
#include "site-sim/CommentServerV1.h"
#include "site-sim/CommentServerV2.h"
#include "support/TestSupport.h"

namespace {

using danmakutest::settle;
using danmakutest::waitFor;
using Kind = ZunoDanmakuSocketEvent::Kind;

// The events a socket reported, taken from its queue's thread.
class EventLog {
 public:
  ZunoDanmakuSocketObserver observer() {
    return [this](const ZunoDanmakuSocketEvent& event) {
      std::lock_guard lock(mutex_);
      events_.push_back(event);
    };
  }
  std::vector<ZunoDanmakuSocketEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<Kind> kinds() const {
    std::vector<Kind> out;
    for (const auto& event : events())
      out.push_back(event.kind);
    return out;
  }
  bool has(Kind kind) const {
    for (const auto& event : events())
      if (event.kind == kind)
        return true;
    return false;
  }
  std::string detailOf(Kind kind) const {
    for (const auto& event : events())
      if (event.kind == kind)
        return event.detail;
    return {};
  }

 private:
  mutable std::mutex mutex_;
  std::vector<ZunoDanmakuSocketEvent> events_;
};

enum class Version { First, Second };
// The simulator's servers hang up on a greeting they cannot read unless they are silent.
// Full: a listener whose accept queue is full, so a connection is never completed.
enum class Server { None, Full, First, SilentFirst, Second, SilentSecond };

// A listener on loopback whose accept queue is full (nobody accepts): further connections get
// no answer at all. Closed with the object.
class FullListener {
 public:
  FullListener() {
    listener_ = testsupport::listenOnLoopback(0, &port_);
    // Non-blocking, so a filler that finds the queue full already does not wait.
    for (int i = 0; i < 3 && listener_ >= 0; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(static_cast<uint16_t>(port_));
      ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
      fillers_.push_back(fd);
    }
  }
  ~FullListener() {
    for (int fd : fillers_)
      ::close(fd);
    if (listener_ >= 0)
      ::close(listener_);
  }
  uint16_t port() const { return static_cast<uint16_t>(port_); }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

struct World {
  base::ManualClock& clock;
  sitesim::CommentServer* server;
};

struct Case {
  const char* name;
  Version version;
  Server server;
  std::string host;  // empty: 127.0.0.1
  // What happens once the socket is connected (or, without a server, at once).
  std::function<void(World&)> provoke;
  // The events up to and with the first scheduled retry.
  std::vector<Kind> expected;
  std::string detail;  // a part of the failure's sentence
};

// The room the sockets join: longer than any port, so that a sentence naming the server's port
// cannot hold it by chance.
constexpr int64_t kToldRoom = 987654321;

std::shared_ptr<ZunoDanmakuSocketBase> makeSocket(Version version,
                                                  const std::string& host,
                                                  uint16_t port) {
  if (version == Version::First)
    return std::make_shared<ZunoDanmakuSocket>(kToldRoom, 0, host, port);
  return std::make_shared<ZunoDanmakuSocketV2>(kToldRoom, 0, host, port);
}

std::string names(const std::vector<Kind>& kinds) {
  std::string out;
  for (Kind kind : kinds)
    out += std::string(ZunoDanmakuSocketEvent::kindName(kind)) + "; ";
  return out;
}

TEST(DanmakuSocketEventTest, EachWayAConnectionFailsIsToldWithItsKindAndAClearSentence) {
  const std::vector<Case> cases = {
      {"a closed port",
       Version::Second,
       Server::None,
       "",
       nullptr,
       {Kind::Connecting, Kind::Refused, Kind::RetryScheduled},
       "refused the connection"},
      {"a server that never takes the connection",
       Version::Second,
       Server::Full,
       "",
       [](World& w) {
         // The attempt has started once its first event is told.
         w.clock.advance(ZunoDanmakuSocketBase::kConnectTimeout);
       },
       {Kind::Connecting, Kind::TimedOut, Kind::RetryScheduled},
       "no connection to 127.0.0.1:"},
      {"a server that never answers",
       Version::Second,
       Server::SilentSecond,
       "",
       [](World& w) { w.clock.advance(ZunoDanmakuSocketBase::kFirstReadTimeout); },
       {Kind::Connecting, Kind::Connected, Kind::TimedOut, Kind::RetryScheduled},
       "within 10 s of connecting (does it speak the second protocol version?)"},
      {"a first-version server hangs up on the second version's handshake",
       Version::Second,
       Server::First,
       "",
       nullptr,
       {Kind::Connecting, Kind::Connected, Kind::Closed, Kind::RetryScheduled},
       "closed the connection before answering (does it speak the second protocol version?)"},
      {"the second version answered by a first-version server",
       Version::Second,
       Server::SilentFirst,
       "",
       [](World& w) {
         ASSERT_TRUE(waitFor([&] { return w.server->openCount() == 1; }));
         w.server->sendToAll(w.server->commandPacket(R"({"cmd":"DANMU_MSG","info":[]})"));
       },
       {Kind::Connecting, Kind::Connected, Kind::WrongProtocol, Kind::RetryScheduled},
       "does not speak the second protocol version"},
      {"the first version against a second-version server, which waits for a whole header",
       Version::First,
       Server::Second,
       "",
       [](World& w) { w.clock.advance(ZunoDanmakuSocketBase::kFirstReadTimeout); },
       {Kind::Connecting, Kind::Connected, Kind::TimedOut, Kind::RetryScheduled},
       "does it speak the first protocol version?"},
      {"the server closes the connection",
       Version::Second,
       Server::Second,
       "",
       [](World& w) {
         // Once the room is joined and answered.
         ASSERT_TRUE(waitFor([&] { return w.server->keepAliveCount() == 1; }));
         w.server->closeAll();
       },
       {Kind::Connecting, Kind::Connected, Kind::Closed, Kind::RetryScheduled},
       "closed the connection"},
      {"a packet over the bound",
       Version::Second,
       Server::Second,
       "",
       [](World& w) {
         ASSERT_TRUE(waitFor([&] { return w.server->greetingCount() == 1; }));
         std::string header("\x7f\x00\x00\x00\x00\x10\x00\x00\x00\x00\x00\x05\x00\x00\x00\x00", 16);
         w.server->sendToAll(header);
       },
       {Kind::Connecting, Kind::Connected, Kind::Failed, Kind::RetryScheduled},
       "longer than the 16384 accepted"},
      {"a first-version packet over the bound, told at its header",
       Version::First,
       Server::First,
       "",
       [](World& w) {
         ASSERT_TRUE(waitFor([&] { return w.server->greetingCount() == 1; }));
         w.server->sendToAll(std::string("\x00\x02\x40\x01", 4));
       },
       {Kind::Connecting, Kind::Connected, Kind::Failed, Kind::RetryScheduled},
       "a packet of 16385 bytes"},
      {"a body for operation 0",
       Version::Second,
       Server::Second,
       "",
       [](World& w) {
         ASSERT_TRUE(waitFor([&] { return w.server->greetingCount() == 1; }));
         w.server->sendToAll(
             std::string("\x00\x00\x00\x14\x00\x10\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                         "body",
                         20));
       },
       {Kind::Connecting, Kind::Connected, Kind::Failed, Kind::RetryScheduled},
       "for operation 0, which no operation below 1 may carry"},
      {"a host the socket cannot use",
       Version::Second,
       Server::None,
       "no such host!",
       nullptr,
       {Kind::Connecting, Kind::Failed, Kind::RetryScheduled},
       "not a usable host and port"},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    base::ScopedManualClock clock;
    std::unique_ptr<sitesim::CommentServer> server;
    if (c.server == Server::First || c.server == Server::SilentFirst)
      server = std::make_unique<sitesim::CommentServerV1>();
    else if (c.server == Server::Second || c.server == Server::SilentSecond)
      server = std::make_unique<sitesim::CommentServerV2>();
    std::unique_ptr<FullListener> full;
    uint16_t port = 0;
    if (c.server == Server::Full) {
      full = std::make_unique<FullListener>();
      port = full->port();
    } else if (server) {
      ASSERT_TRUE(server->start());
      server->setSilent(c.server == Server::SilentFirst || c.server == Server::SilentSecond);
      port = server->port();
    } else {
      // A port nobody listens on: one that was just given up.
      sitesim::CommentServerV2 gone;
      ASSERT_TRUE(gone.start());
      port = gone.port();
      gone.stop();
    }

    EventLog log;
    auto socket = makeSocket(c.version, c.host.empty() ? "127.0.0.1" : c.host, port);
    socket->setObserver(log.observer());
    socket->connect();
    if (server) {
      ASSERT_TRUE(waitFor([&] { return log.has(Kind::Connected); }));
    } else {
      ASSERT_TRUE(waitFor([&] { return log.has(Kind::Connecting); }));
    }
    // Past the attempt's or the connection's first task, so its time-outs are set.
    socket->isConnectionOpen();
    World world{clock.clock(), server.get()};
    if (c.provoke)
      c.provoke(world);
    ASSERT_TRUE(waitFor([&] { return log.has(Kind::RetryScheduled); })) << names(log.kinds());
    EXPECT_EQ(log.kinds(), c.expected) << names(log.kinds());
    const auto failure = c.expected[c.expected.size() - 2];
    EXPECT_NE(log.detailOf(failure).find(c.detail), std::string::npos) << log.detailOf(failure);
    EXPECT_EQ(log.detailOf(failure).find(std::to_string(kToldRoom)), std::string::npos)
        << "the room is not told";

    // After close() nothing more is told, not even the retry that was due.
    socket->close();
    const size_t told = log.events().size();
    clock.advance(ZunoDanmakuSocket::kReconnectDelay);
    settle();
    EXPECT_EQ(log.events().size(), told) << names(log.kinds());
    if (server)
      server->stop();
  }
}

TEST(DanmakuSocketEventTest, RetriesAreToldWithTheirAttemptAndTheDoublingWait) {
  base::ScopedManualClock clock;
  sitesim::CommentServerV2 server;
  ASSERT_TRUE(server.start());
  const uint16_t port = server.port();
  server.stop();

  EventLog log;
  auto socket = makeSocket(Version::Second, "127.0.0.1", port);
  socket->setObserver(log.observer());
  socket->connect();
  ASSERT_TRUE(waitFor([&] { return log.events().size() == 3; }));
  clock.advance(1);
  ASSERT_TRUE(waitFor([&] { return log.events().size() == 6; }));
  // The server comes back on its port: the third attempt gets through.
  ASSERT_TRUE(server.start(port));
  clock.advance(2);
  ASSERT_TRUE(waitFor([&] { return log.has(Kind::Connected); }));

  auto events = log.events();
  ASSERT_EQ(events.size(), 8u) << names(log.kinds());
  EXPECT_EQ(events[2].detail, "next attempt in 1 s");
  EXPECT_EQ(events[3].kind, Kind::Reconnecting);
  EXPECT_EQ(events[3].detail, "reconnecting to 127.0.0.1:" + std::to_string(port) + " (attempt 2)");
  EXPECT_EQ(events[4].kind, Kind::Refused);
  EXPECT_EQ(events[5].detail, "next attempt in 2 s");
  EXPECT_EQ(events[6].kind, Kind::Reconnecting);
  EXPECT_EQ(events[7].detail, "connected to 127.0.0.1:" + std::to_string(port));
  socket->close();
}

// What the observer is told is already so when it hears it: a retry told is one the socket has
// scheduled, so a watcher that moves the clock at once finds it there (the socket's queue runs
// the observer, and asking it from there answers at once).
TEST(DanmakuSocketEventTest, ARetryIsScheduledBeforeItIsTold) {
  for (Version version : {Version::First, Version::Second}) {
    SCOPED_TRACE(version == Version::First ? "first version" : "second version");
    base::ScopedManualClock clock;
    sitesim::CommentServerV2 gone;
    ASSERT_TRUE(gone.start());
    const uint16_t port = gone.port();
    gone.stop();

    auto socket = makeSocket(version, "127.0.0.1", port);
    ZunoDanmakuSocketBase* watched = socket.get();
    std::mutex mutex;
    std::vector<bool> pendingWhenTold;
    socket->setObserver([&mutex, &pendingWhenTold, watched](const ZunoDanmakuSocketEvent& event) {
      if (event.kind != Kind::RetryScheduled)
        return;
      const bool pending = watched->isReconnectPending();
      std::lock_guard lock(mutex);
      pendingWhenTold.push_back(pending);
    });
    socket->connect();
    auto told = [&] {
      std::lock_guard lock(mutex);
      return pendingWhenTold.size();
    };
    ASSERT_TRUE(waitFor([&] { return told() == 1; }));
    // The retry refused too: a second retry, told as the first.
    clock.advance(1);
    ASSERT_TRUE(waitFor([&] { return told() == 2; }));
    socket->close();
    settle();
    std::lock_guard lock(mutex);
    EXPECT_EQ(pendingWhenTold, (std::vector<bool>{true, true}));
  }
}

TEST(DanmakuSocketEventTest, TheFirstVersionKeepsItsConnectionAfterBytesOfAnotherProtocol) {
  base::ScopedManualClock clock;
  sitesim::CommentServerV1 server;
  ASSERT_TRUE(server.start());
  EventLog log;
  ZunoDanmakuSocketOptions options;
  options.observer = log.observer();
  ZunoDanmakuSocket::setDefaultCommentServer("127.0.0.1", server.port());
  // Through the group, as the probe makes its socket.
  auto socket = ZunoDanmakuSocketGroup::sharedZunoDanmakuSocketGroup().newZunoDanmakuSocketWithCid(
      5201, 0, "", base::Value(), options);
  socket->connect();
  ASSERT_TRUE(waitFor([&] { return server.greetingCount() == 1; }));

  // 00 09 is no packet type of the first version.
  server.sendToAll(std::string("\x00\x09\x00\x00\x00\x00", 6));
  ASSERT_TRUE(waitFor([&] { return log.has(Kind::WrongProtocol); }));
  EXPECT_NE(log.detailOf(Kind::WrongProtocol).find("not packets of the first protocol version"),
            std::string::npos);
  settle();
  EXPECT_FALSE(log.has(Kind::RetryScheduled));
  EXPECT_TRUE(std::dynamic_pointer_cast<ZunoDanmakuSocketBase>(socket)->isConnectionOpen());
  ZunoDanmakuSocketGroup::closeSocket(socket);
}

}  // namespace
