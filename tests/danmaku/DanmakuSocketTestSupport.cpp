#include "DanmakuSocketTestSupport.h"

#include <gtest/gtest.h>

#include "platform/base/RunLoop.h"

namespace danmakutest {

NoticeRecorder::NoticeRecorder() {
  base::NotificationCenter::defaultCenter().addObserver(
      this, "", nullptr, [this](const base::Notification& n) {
        if (n.name.rfind("Zuno", 0) != 0)
          return;
        posted_.push_back({n.name, n.userInfo, base::RunLoop::isMainThread()});
      });
}

NoticeRecorder::~NoticeRecorder() {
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
  base::RunLoop::main().runUntil([] { return false; }, 0.1);
}

void expectReconnectAfter(base::ManualClock& clock,
                          ZunoDanmakuSocketBase& socket,
                          sitesim::CommentServer& server,
                          double seconds,
                          size_t greetings) {
  ASSERT_TRUE(waitFor([&] { return socket.isReconnectPending(); }));
  clock.advance(seconds - 0.01);
  settle();
  EXPECT_EQ(server.greetingCount(), greetings - 1);
  clock.advance(0.01);
  ASSERT_TRUE(waitFor([&] { return server.greetingCount() == greetings; }));
}

}  // namespace danmakutest
