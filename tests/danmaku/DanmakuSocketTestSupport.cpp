/*
 * Test helpers for the comment sockets. NoticeRecorder subscribes to the default notification
 * centre for as long as it lives and keeps every notification whose name starts with "Zuno", with
 * its userInfo and whether it arrived on the main thread. waitFor and settle run the main loop in
 * real time, while the reconnect helpers move the manual clock around a socket's pending reconnect
 * and check the server's greeting count before and after.
 */
#include "DanmakuSocketTestSupport.h"

#include <gtest/gtest.h>

#include "platform/base/RunLoop.h"

namespace danmakutest {

NoticeRecorder::NoticeRecorder() {
  base::NotificationCenter::defaultCenter().addObserver(
      this, "", nullptr, [this](const base::Notification& n) {
        // rfind with a start of 0 only matches at the front, so it is a prefix test:
        // "ZunoRoomOnlineChangeNotification" is kept and names without the prefix are ignored.
        if (n.name.rfind("Zuno", 0) != 0)
          return;
        posted_.push_back({n.name, n.userInfo, base::RunLoop::isMainThread()});
      });
}

NoticeRecorder::~NoticeRecorder() {
  // The observer's callback captures this, so it must be removed before the recorder's storage
  // goes away.
  base::NotificationCenter::defaultCenter().removeObserver(this);
}

std::vector<std::string> NoticeRecorder::names() const {
  std::vector<std::string> out;
  for (const auto& p : posted_)
    out.push_back(p.name);
  return out;
}

std::vector<std::string> NoticeRecorder::namesWithoutCount(int count) const {
  std::vector<std::string> out;
  for (const auto& p : posted_) {
    // Only viewer counts equal to `count` are skipped; a count of 42 still appears when 1 is
    // passed.
    if (p.name == "ZunoRoomOnlineChangeNotification" && p.userInfo["count"].intValue() == count) {
      continue;
    }
    out.push_back(p.name);
  }
  return out;
}

size_t NoticeRecorder::count(const std::string& name) const {
  size_t n = 0;
  for (const auto& p : posted_)
    n += p.name == name;
  return n;
}

bool waitFor(const std::function<bool()>& predicate) {
  return base::RunLoop::main().runUntil(predicate, 10.0);
}

void settle() {
  // The predicate never holds, so the loop always runs the whole 0.1 s window.
  base::RunLoop::main().runUntil([] { return false; }, 0.1);
}

void expectReconnectAfter(base::ManualClock& clock,
                          ZunoDanmakuSocketBase& socket,
                          sitesim::CommentServer& server,
                          double seconds,
                          size_t greetings) {
  ASSERT_TRUE(waitFor([&] { return socket.isReconnectPending(); }));
  // The clock stops 0.01 s short of the delay. With a delay of 10, it is at 9.99 and the greeting
  // count must still be one less than expected; the last 0.01 then fires the attempt.
  clock.advance(seconds - 0.01);
  settle();
  EXPECT_EQ(server.greetingCount(), greetings - 1);
  clock.advance(0.01);
  ASSERT_TRUE(waitFor([&] { return server.greetingCount() == greetings; }));
}

void expectOutageBridgedAtFixedInterval(base::ManualClock& clock,
                                        ZunoDanmakuSocketBase& socket,
                                        sitesim::CommentServer& server,
                                        double interval,
                                        int rounds) {
  const size_t greeted = server.greetingCount();
  const uint16_t port = server.port();
  server.dropAll();
  // The reconnect must be pending before the server stops, so the socket's later attempts meet a
  // closed port. The port was saved above so the server can come back on the same one.
  ASSERT_TRUE(waitFor([&] { return socket.isReconnectPending(); }));
  server.stop();
  for (int round = 0; round < rounds; ++round) {
    clock.advance(interval);
    // The attempt is refused and the next one is timed.
    ASSERT_TRUE(waitFor([&] { return socket.isReconnectPending(); })) << "round " << round;
  }
  ASSERT_TRUE(server.start(port));
  // The return is timed with the same interval, so the refused rounds must not have lengthened it.
  expectReconnectAfter(clock, socket, server, interval, greeted + 1);
}

}  // namespace danmakutest
