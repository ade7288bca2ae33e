/*
 * Turns a ReachabilitySource's reports into one status held under a mutex, and hands each change
 * to a callback on the main dispatch queue. startMonitoring starts the source with a callback that
 * hops to the main queue through a weak pointer. deliver() stores a new status and calls the user
 * callback outside the lock. An epoch, bumped on every start, lets queued reports from an earlier
 * monitoring session be dropped.
 */
#include "platform/net/Reachability.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/WeakBind.h"
#include "platform/net/NetlinkReachabilitySource.h"

namespace net {

std::shared_ptr<Reachability> Reachability::make(std::unique_ptr<ReachabilitySource> source) {
  return std::make_shared<Reachability>(std::move(source));
}

Reachability::Reachability(std::unique_ptr<ReachabilitySource> source)
    : source_(std::move(source)) {
  // A null source is replaced by the netlink watcher.
  if (!source_)
    source_ = std::make_unique<NetlinkReachabilitySource>();
}

Reachability::~Reachability() {
  source_->stop();
}

void Reachability::setStatusChangedCallback(Callback callback) {
  std::lock_guard lock(mutex_);
  callback_ = std::move(callback);
}

bool Reachability::startMonitoring() {
  uint64_t epoch;
  {
    std::lock_guard lock(mutex_);
    if (monitoring_)
      return true;
    monitoring_ = true;
    epoch = ++epoch_;
  }
  // weak_from_this is empty unless the object is owned by a shared_ptr, as make() arranges. Queued
  // tasks hold only this weak reference.
  std::weak_ptr<Reachability> weak = weak_from_this();
  bool started = source_->start([weak, epoch](ReachabilityStatus status) {
    base::DispatchQueue::main()->async(base::bindWeak(weak, [epoch, status](Reachability& self) {
      {
        std::lock_guard lock(self.mutex_);
        // Reports queued before a stop, or from an earlier start, are discarded here on the main
        // queue.
        if (!self.monitoring_ || self.epoch_ != epoch)
          return;
      }
      self.deliver(status);
    }));
  });
  if (!started) {
    std::lock_guard lock(mutex_);
    monitoring_ = false;
  }
  return started;
}

void Reachability::stopMonitoring() {
  {
    std::lock_guard lock(mutex_);
    if (!monitoring_)
      return;
    monitoring_ = false;
  }
  source_->stop();
}

void Reachability::deliver(ReachabilityStatus status) {
  Callback callback;
  {
    std::lock_guard lock(mutex_);
    // The source may repeat a status, and repeats are dropped so the callback sees only changes.
    if (status == status_)
      return;
    status_ = status;
    callback = callback_;
  }
  // Called outside the lock, so the callback may call status() or stopMonitoring().
  if (callback)
    callback(status);
}

ReachabilityStatus Reachability::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

bool Reachability::isReachable() const {
  auto now = status();
  return now == ReachabilityStatus::WWAN || now == ReachabilityStatus::WiFi;
}

bool Reachability::isReachableViaWWAN() const {
  return status() == ReachabilityStatus::WWAN;
}

bool Reachability::isReachableViaWiFi() const {
  return status() == ReachabilityStatus::WiFi;
}

}  // namespace net
