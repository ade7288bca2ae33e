// Thirty minutes of manual-clock time of each comment socket version against a simulator
// server that, at random, drops the connection, falls silent and floods. Every comment the
// server sends to a joined connection must arrive, once and in order, and memory must stay
// flat.
#include <gtest/gtest.h>

#include <chrono>

#include <cstdio>
#include <random>
#include <string>

#include "SoakMemory.h"
#include "danmaku/ZunoDanmakuNotifications.h"
#include "danmaku/ZunoDanmakuSocket.h"
#include "danmaku/ZunoDanmakuSocketV2.h"
#include "platform/base/Clock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "site-sim/CommentServerV1.h"
#include "site-sim/CommentServerV2.h"

namespace {

constexpr double kSoakSeconds = 30 * 60;

bool waitFor(const std::function<bool()>& predicate, double seconds = 10) {
  return base::RunLoop::main().runUntil(predicate, seconds);
}

// Counts the comments that arrive, checking each is the next one expected. Keeps no list, so
// that the soak's own bookkeeping does not grow.
class CommentCounter {
 public:
  CommentCounter() {
    base::NotificationCenter::defaultCenter().addObserver(
        this, ZunoReceiveDanmakuNotification, nullptr, [this](const base::Notification& n) {
          const std::string text = n.userInfo["danmaku"].stringValue();
          const size_t at = text.find("c#");
          const long number = at == std::string::npos ? -1 : std::stol(text.substr(at + 2));
          if (number == long(received_))
            ++received_;
          else
            ++outOfOrder_;
        });
  }
  ~CommentCounter() { base::NotificationCenter::defaultCenter().removeObserver(this); }
  size_t received() const { return received_; }
  size_t outOfOrder() const { return outOfOrder_; }

 private:
  size_t received_ = 0;
  size_t outOfOrder_ = 0;
};

struct SoakFigures {
  size_t comments = 0, floods = 0, drops = 0, silences = 0, rejoins = 0;
  double clockSeconds = 0;
  size_t rssAfterWarmUp = 0, rssAtEnd = 0;
};

class DanmakuSoak {
 public:
  DanmakuSoak(sitesim::CommentServer& server,
              std::shared_ptr<ZunoDanmakuSocketBase> socket,
              std::function<std::string(size_t)> comment,
              base::ManualClock& clock)
      : server_(server), socket_(std::move(socket)), comment_(std::move(comment)), clock_(clock) {}

  SoakFigures run(unsigned seed) {
    std::mt19937 random(seed);
    SoakFigures f;
    socket_->connect();
    EXPECT_TRUE(waitFor([&] { return server_.greetingCount() == 1; }));
    const double start = now();
    size_t round = 0;
    while (now() - start < kSoakSeconds && !::testing::Test::HasFailure()) {
      const int pick = int(random() % 100);
      if (pick < 55) {
        send(1);
        ++f.comments;
      } else if (pick < 65) {
        send(200 + random() % 300);
        ++f.floods;
      } else if (pick < 75) {
        server_.dropAll();
        ++f.drops;
        rejoin();
        ++f.rejoins;
      } else if (pick < 82) {
        // Silent for long enough that the socket gives the connection up.
        server_.setSilent(true);
        step(45 + random() % 30);
        server_.setSilent(false);
        ++f.silences;
        rejoin();
        ++f.rejoins;
      } else {
        step(1 + random() % 20);  // quiet time: keep-alives flow
      }
      if (++round == 50)
        f.rssAfterWarmUp = soak::residentBytes();
    }
    // The last comments of the run arrive too.
    send(1);
    f.comments += 1;
    f.clockSeconds = now() - start;
    f.rssAtEnd = soak::residentBytes();
    return f;
  }

  size_t sent() const { return sent_; }
  const CommentCounter& counter() const { return counter_; }

 private:
  double now() const { return base::Clock::current().monotonic(); }

  // Moves the clock a second at a time, letting each second's real work finish.
  void step(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      clock_.advance(1);
      base::RunLoop::main().runUntil([] { return false; }, 0.002);
    }
  }

  // Sends `count` numbered comments in one write and waits until all have arrived.
  void send(size_t count) {
    std::vector<std::string> packets;
    for (size_t i = 0; i < count; ++i)
      packets.push_back(comment_(sent_ + i));
    sent_ += count;
    server_.sendTogetherToAll(packets);
    EXPECT_TRUE(waitWhileTheClockMoves([&] { return counter_.received() >= sent_; }))
        << counter_.received() << " of " << sent_;
  }

  // A flood reaches the room a batch at a time, the batches a gap of the clock apart: the clock
  // moves a gap at a time while real work finishes, for at most ten seconds of real time.
  bool waitWhileTheClockMoves(const std::function<bool()>& predicate) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!base::RunLoop::main().runUntil(predicate, 0.005)) {
      if (std::chrono::steady_clock::now() > giveUp)
        return false;
      clock_.advance(ZunoDanmakuSocketBase::kBatchGap);
    }
    return true;
  }

  // Moves the clock until the socket has greeted the server again, then waits for the
  // server's answer to reach it (the comments after it then reach a joined connection).
  void rejoin() {
    const size_t greeted = server_.greetingCount();
    for (int i = 0; i < 180 && server_.greetingCount() == greeted; ++i) {
      clock_.advance(1);
      waitFor([&] { return server_.greetingCount() > greeted || socket_->isReconnectPending(); },
              2);
    }
    EXPECT_GT(server_.greetingCount(), greeted) << "the socket did not come back";
    waitFor([&] { return socket_->isConnectionOpen(); });
  }

  sitesim::CommentServer& server_;
  std::shared_ptr<ZunoDanmakuSocketBase> socket_;
  std::function<std::string(size_t)> comment_;
  base::ManualClock& clock_;
  CommentCounter counter_;
  size_t sent_ = 0;
};

void report(const char* version, const SoakFigures& f, const DanmakuSoak& soak) {
  std::printf(
      "%s: %.0f s of clock time; %zu comments sent, %zu received, %zu out of order; "
      "%zu single sends, %zu floods, %zu drops, %zu silences, %zu rejoins; "
      "resident memory %.1f MB after warm-up, %.1f MB at the end\n",
      version, f.clockSeconds, soak.sent(), soak.counter().received(), soak.counter().outOfOrder(),
      f.comments, f.floods, f.drops, f.silences, f.rejoins, double(f.rssAfterWarmUp) / 1e6,
      double(f.rssAtEnd) / 1e6);
  EXPECT_GE(f.clockSeconds, kSoakSeconds);
  EXPECT_EQ(soak.counter().received(), soak.sent());
  EXPECT_EQ(soak.counter().outOfOrder(), 0u);
  EXPECT_LT(double(f.rssAtEnd), double(f.rssAfterWarmUp) + 16e6) << "memory grew";
}

TEST(DanmakuSoakTest, SecondVersionLosesNothingAcrossHalfAnHourOfFaults) {
  base::ScopedManualClock clock;
  sitesim::CommentServerV2 server;
  ASSERT_TRUE(server.start());
  auto socket = ZunoDanmakuSocketV2::initWithCid(5000, 42, "127.0.0.1", server.port());
  DanmakuSoak soak(
      server, socket,
      [&](size_t n) {
        return server.commandPacket(
            sitesim::CommentServer::danmuMessage("c#" + std::to_string(n), "soak"));
      },
      clock.clock());
  const SoakFigures f = soak.run(14);
  socket->close();
  report("second version", f, soak);
}

TEST(DanmakuSoakTest, FirstVersionLosesNothingAcrossHalfAnHourOfFaults) {
  base::ScopedManualClock clock;
  sitesim::CommentServerV1 server;
  ASSERT_TRUE(server.start());
  ZunoDanmakuSocket::setDefaultCommentServer("127.0.0.1", server.port());
  auto socket = ZunoDanmakuSocket::initWithCid(1000, 0);
  DanmakuSoak soak(
      server, socket,
      [](size_t n) { return sitesim::CommentServerV1::textPacket("c#" + std::to_string(n)); },
      clock.clock());
  const SoakFigures f = soak.run(41);
  socket->close();
  report("first version", f, soak);
}

}  // namespace
