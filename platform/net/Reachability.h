#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/base/CheckedMutex.h"
#include "platform/net/ReachabilitySource.h"

namespace net {

// Watches whether the network is reachable and over what, and tells a callback on the main
// queue whenever the answer changes.
class Reachability : public std::enable_shared_from_this<Reachability> {
 public:
  using Callback = std::function<void(ReachabilityStatus)>;

  // With no source the system watcher (links and routes over netlink) is used.
  static std::shared_ptr<Reachability> make(std::unique_ptr<ReachabilitySource> source = nullptr);
  explicit Reachability(std::unique_ptr<ReachabilitySource> source);
  ~Reachability();
  Reachability(const Reachability&) = delete;
  Reachability& operator=(const Reachability&) = delete;

  // Called on the main queue with each new status.
  void setStatusChangedCallback(Callback callback);
  bool startMonitoring();
  void stopMonitoring();

  // The last status delivered on the main queue.
  ReachabilityStatus status() const;
  bool isReachable() const;
  bool isReachableViaWWAN() const;
  bool isReachableViaWiFi() const;

 private:
  void deliver(ReachabilityStatus status);

  std::unique_ptr<ReachabilitySource> source_;
  mutable base::CheckedMutex mutex_;
  Callback callback_ GUARDED_BY(mutex_);
  ReachabilityStatus status_ GUARDED_BY(mutex_) = ReachabilityStatus::Undetermined;
  bool monitoring_ GUARDED_BY(mutex_) = false;
  uint64_t epoch_ GUARDED_BY(mutex_) = 0;
};

}  // namespace net
