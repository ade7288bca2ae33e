#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/Timer.h"

// Keeps the anchor marked as online at the live site from the first broadcast on: a repeating
// 60 s main run-loop timer that sends the online heartbeat ("mobile/userOnlineHeart"); its reply is
// not read and a failure is ignored until the next beat.
//
// The first beat goes out 60 s after startHeartIfNeed(); a later call while the timer runs adds
// none; the end of a broadcast does not stop it, so it runs on between broadcasts. stopHeart()
// ends it (only the live core's stopLive calls it). A beat that finds no login session (after a
// log-out) sends nothing and stops the timer, so no signed request leaves the app without an
// account. Main thread only.
class ZunoPlayerLiveHelper {
 public:
  static constexpr double kHeartInterval = 60;

  static ZunoPlayerLiveHelper& shared();

  void startHeartIfNeed();
  void stopHeart();
  // One beat (the timer's action).
  void tick();
  bool isBeating() const { return timer_ && timer_->isValid(); }

  // Where a beat goes: by default a new ZunoLiveUserOnlineHeartApi queued asynchronously.
  // Tests count beats here; null puts the request back.
  static void setBeatSender(std::function<void()> sender);

  // The viewer-count text: "直播间只有你孤单一人", "%zd人正在围观" or "全世界的人都挤在这个直播间".
  static std::string getStringWithOnline(int64_t online);

  ZunoPlayerLiveHelper() = default;

 private:
  std::shared_ptr<base::Timer> timer_;
};
