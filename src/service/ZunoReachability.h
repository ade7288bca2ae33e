#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/base/CheckedMutex.h"
#include "platform/base/NotificationCenter.h"
#include "platform/net/Reachability.h"

// Posted by the app shell on the main queue when the reachable network changes, with the new
// status (0 none, 1 mobile data, 2 Wi-Fi) under ZunoNetworkReachabilityStatusKey: what the
// screens follow, rather than the monitor's own notice below.
inline constexpr const char* ZunoLiveNetworkReachabilityDidChangeNotification =
    "ZunoLiveNetworkReachabilityDidChangeNotification";
inline constexpr const char* ZunoNetworkReachabilityStatusKey = "ZunoNetworkReachabilityStatusKey";

// The two ends of that notice: the user info made from a status (its number as the system
// reports it, -1 undetermined) and the status read back from one. A notice with no status
// reads as no network; a number no status has reads as undetermined.
base::Value reachabilityUserInfo(net::ReachabilityStatus status);
net::ReachabilityStatus reachabilityStatusOf(const base::Value& userInfo);

// The one process-wide answer to which network the device can reach now: 0 none, 1 mobile
// data, 2 Wi-Fi (any reachable path that is not the cellular one).
//
// At creation it reads the general internet route once, then follows the change notices of a
// started monitor ("NetworkReachabilityChangedNotification" on the default centre, posted on
// the main queue with the monitor as sender and its status in the user info under "status").
// Any monitor posting that notice updates the status, not only its own. Observers of status()
// hear of every change on the thread that delivered it (the main thread).
class ZunoReachability {
 public:
  static constexpr const char* kChangedNotification = "NetworkReachabilityChangedNotification";

  using SourceFactory = std::function<std::unique_ptr<net::ReachabilitySource>()>;
  using StatusObserver = std::function<void(uint32_t status)>;

  // The shared instance, made on first use.
  static ZunoReachability& reachability();
  static bool isReachable();
  static bool isReachableViaWiFi();
  static bool isReachableViaWWAN();

  // Where monitors come from: the host monitor's source (the system watcher when unset) and
  // the one-time read of the general internet route (the system's routes when unset). Tests
  // install scripted ones before the first reachability().
  static void setMonitorSourceFactory(SourceFactory factory);
  static void setInitialStatusProvider(std::function<uint32_t()> provider);
  // Tests: drop the shared instance (its monitor stops).
  static void resetSharedForTesting();

  ZunoReachability();
  ~ZunoReachability();
  ZunoReachability(const ZunoReachability&) = delete;
  ZunoReachability& operator=(const ZunoReachability&) = delete;

  // The notice handler: a notice with a sender and a status sets status().
  void reachNotifHandler(const base::Notification& notification);

  uint32_t status() const { return status_.load(); }
  void setStatus(uint32_t status);
  const std::shared_ptr<net::Reachability>& reach() const { return reach_; }

  struct StatusObservers;
  // Keeps an observer of status() for its lifetime: destroying or resetting it removes the
  // observer, also after the instance it observed is gone.
  class StatusObservation {
   public:
    StatusObservation() = default;
    StatusObservation(StatusObservation&& other) noexcept { *this = std::move(other); }
    StatusObservation& operator=(StatusObservation&& other) noexcept;
    ~StatusObservation() { reset(); }
    void reset();

   private:
    friend class ZunoReachability;
    std::weak_ptr<StatusObservers> observers_;
    uint64_t id_ = 0;
  };
  [[nodiscard]] StatusObservation addStatusObserver(StatusObserver observer);

  // The status number a monitor's status stands for (undetermined counts as none).
  static uint32_t statusNumber(net::ReachabilityStatus status);

 private:
  std::atomic<uint32_t> status_{0};
  std::shared_ptr<net::Reachability> reach_;
  base::ObserverToken observer_;
  std::shared_ptr<StatusObservers> observers_;
};

// The observers of one instance's status, shared with the observations that remove them.
struct ZunoReachability::StatusObservers {
  base::CheckedMutex mutex;
  std::map<uint64_t, StatusObserver> byId GUARDED_BY(mutex);
  uint64_t nextId GUARDED_BY(mutex) = 1;
};
