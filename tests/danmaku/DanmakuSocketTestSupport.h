#pragma once

#include <functional>
#include <string>
#include <vector>

#include "danmaku/ZunoDanmakuSocketBase.h"
#include "platform/base/Clock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "site-sim/CommentServer.h"

namespace danmakutest {

struct Posted {
  std::string name;
  base::Value userInfo;
  bool onMainThread = false;
};

// Records every comment notification posted through the default centre while it lives.
class NoticeRecorder {
 public:
  NoticeRecorder();
  ~NoticeRecorder();

  const std::vector<Posted>& posted() const { return posted_; }
  std::vector<std::string> names() const;
  // Names with viewer counts of `count` left out (the counts a server answers keep-alives with
  // arrive at times a test does not fix).
  std::vector<std::string> namesWithoutCount(int count) const;
  size_t count(const std::string& name) const;
  void clear() { posted_.clear(); }

 private:
  std::vector<Posted> posted_;
};

// Runs the main loop until `predicate` holds (real background work), up to 10 s.
bool waitFor(const std::function<bool()>& predicate);
// Lets background threads and the main loop settle (a short real-time window) for checks that
// something did not happen.
void settle();

// Waits until `socket` has a reconnect pending, checks that no new greeting reaches `server`
// until `seconds` have passed on the clock, and that greeting number `greetings` arrives then.
void expectReconnectAfter(base::ManualClock& clock,
                          ZunoDanmakuSocketBase& socket,
                          sitesim::CommentServer& server,
                          double seconds,
                          size_t greetings);

// An outage of `server` after `socket` had joined: the connection drops, the server is down
// for `rounds` of the socket's failed attempts, each expected `interval` after the last, and
// comes back on the same port; the socket must then be back within that same interval.
void expectOutageBridgedAtFixedInterval(base::ManualClock& clock,
                                        ZunoDanmakuSocketBase& socket,
                                        sitesim::CommentServer& server,
                                        double interval,
                                        int rounds);

}  // namespace danmakutest
