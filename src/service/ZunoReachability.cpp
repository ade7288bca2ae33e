/*
 * Tracks the device's reachability as a number (0 none, 1 WWAN, 2 WiFi) in a shared instance made
 * on first use. Globals keeps the test hooks (a source factory and an initial status) and the
 * instance behind one mutex. The constructor starts a net::Reachability monitor whose callback
 * posts kChangedNotification with the status number. The instance observes that notification,
 * reachNotifHandler checks the number, and setStatus stores it, calling status observers only when
 * the value changes. Each StatusObservation holds a weak pointer to the observer table, so
 * resetting one after the instance is gone only clears the token itself.
 */
#include "service/ZunoReachability.h"

#include <utility>

#include "platform/base/CheckedMutex.h"
#include "platform/net/NetlinkReachabilitySource.h"

namespace {

struct Globals {
  base::CheckedMutex mutex;
  ZunoReachability::SourceFactory sourceFactory GUARDED_BY(mutex);
  std::function<uint32_t()> initialStatus GUARDED_BY(mutex);
  std::unique_ptr<ZunoReachability> shared GUARDED_BY(mutex);
};

Globals& globals() {
  // Allocated on the heap and never deleted, so the globals are not destroyed at exit.
  static Globals* g = new Globals();
  return *g;
}

}  // namespace

ZunoReachability& ZunoReachability::reachability() {
  Globals& g = globals();
  {
    std::lock_guard lock(g.mutex);
    // Fast path: once the instance exists, callers return here without making another.
    if (g.shared)
      return *g.shared;
  }
  // Made without the lock: its source factory and initial status are hooks, and a hook that
  // calls back in (a setter, a question of the class) would wait on itself. Of two made at
  // once, the first kept wins and the other stops monitoring as it goes.
  auto made = std::make_unique<ZunoReachability>();
  std::lock_guard lock(g.mutex);
  if (!g.shared)
    g.shared = std::move(made);
  return *g.shared;
}

bool ZunoReachability::isReachable() {
  // Any nonzero status (1 WWAN or 2 WiFi) counts as reachable.
  return reachability().status() != 0;
}

bool ZunoReachability::isReachableViaWiFi() {
  return reachability().status() == 2;
}

bool ZunoReachability::isReachableViaWWAN() {
  return reachability().status() == 1;
}

void ZunoReachability::setMonitorSourceFactory(SourceFactory factory) {
  std::lock_guard lock(globals().mutex);
  globals().sourceFactory = std::move(factory);
}

void ZunoReachability::setInitialStatusProvider(std::function<uint32_t()> provider) {
  std::lock_guard lock(globals().mutex);
  globals().initialStatus = std::move(provider);
}

void ZunoReachability::resetSharedForTesting() {
  // The instance is moved out under the lock and destroyed when old leaves scope, so its teardown
  // runs without the lock held.
  std::unique_ptr<ZunoReachability> old;
  {
    std::lock_guard lock(globals().mutex);
    old = std::move(globals().shared);
  }
}

base::Value reachabilityUserInfo(net::ReachabilityStatus status) {
  return base::Value::dictionary(
      {{ZunoNetworkReachabilityStatusKey, base::Value(static_cast<int>(status))}});
}

net::ReachabilityStatus reachabilityStatusOf(const base::Value& userInfo) {
  const base::Value* number =
      userInfo.isDictionary() ? userInfo.find(ZunoNetworkReachabilityStatusKey) : nullptr;
  // A missing key or a non-dictionary reads as 0, giving None. A number above 2, such as 3, gives
  // Undetermined.
  switch (number ? number->intValue() : 0) {
    case 0:
      return net::ReachabilityStatus::None;
    case 1:
      return net::ReachabilityStatus::WWAN;
    case 2:
      return net::ReachabilityStatus::WiFi;
    default:
      return net::ReachabilityStatus::Undetermined;
  }
}

// None, Undetermined and any other value all map to 0.
uint32_t ZunoReachability::statusNumber(net::ReachabilityStatus status) {
  switch (status) {
    case net::ReachabilityStatus::WWAN:
      return 1;
    case net::ReachabilityStatus::WiFi:
      return 2;
    default:
      return 0;
  }
}

// The hooks are copied under the lock and called later without it, the same way reachability()
// avoids holding the lock.
ZunoReachability::ZunoReachability() : observers_(std::make_shared<StatusObservers>()) {
  SourceFactory factory;
  std::function<uint32_t()> initial;
  {
    std::lock_guard lock(globals().mutex);
    factory = globals().sourceFactory;
    initial = globals().initialStatus;
  }

  base::NotificationCenter& center = base::NotificationCenter::defaultCenter();
  // The observer is registered before monitoring starts, so a change posted once startMonitoring
  // runs reaches reachNotifHandler.
  observer_ = base::ObserverToken(
      center, center.addObserver(this, kChangedNotification, nullptr,
                                 [this](const base::Notification& n) { reachNotifHandler(n); }));

  // When no factory is installed, make receives null.
  reach_ = net::Reachability::make(factory ? factory() : nullptr);
  net::Reachability* monitor = reach_.get();
  // The monitor's raw pointer is captured and posted as the notification's object, which
  // reachNotifHandler requires to be non-null.
  reach_->setStatusChangedCallback([monitor](net::ReachabilityStatus status) {
    base::NotificationCenter::defaultCenter().post(
        kChangedNotification, monitor,
        base::Value::dictionary({{"status", base::Value(static_cast<int>(statusNumber(status)))}}));
  });
  reach_->startMonitoring();

  // The starting status comes from the hook when one is set, otherwise from a netlink snapshot of
  // the current network.
  if (initial) {
    status_.store(initial());
  } else {
    status_.store(statusNumber(
        net::NetlinkReachabilitySource::evaluate(net::NetlinkReachabilitySource::snapshot())));
  }
}

ZunoReachability::~ZunoReachability() {
  // The notification observer is removed first, then the callback is cleared before monitoring
  // stops.
  observer_.reset();
  if (reach_) {
    reach_->setStatusChangedCallback(nullptr);
    reach_->stopMonitoring();
  }
}

void ZunoReachability::reachNotifHandler(const base::Notification& notification) {
  if (!notification.object)
    return;
  const base::Value* status = notification.userInfo.find("status");
  if (!status || !status->isNumber())
    return;
  const int64_t number = status->intValue();
  // Numbers outside 0 to 2 are ignored, so the stored status stays within those three values.
  if (number < 0 || number > 2)
    return;
  setStatus(static_cast<uint32_t>(number));
}

void ZunoReachability::setStatus(uint32_t status) {
  // exchange returns the previous value. Storing 2 twice makes the second call return early, and
  // observers hear nothing.
  if (status_.exchange(status) == status)
    return;
  std::vector<StatusObserver> toCall;
  {
    std::lock_guard lock(observers_->mutex);
    for (const auto& [id, observer] : observers_->byId)
      toCall.push_back(observer);
  }
  for (const auto& observer : toCall)
    observer(status);
}

ZunoReachability::StatusObservation ZunoReachability::addStatusObserver(StatusObserver observer) {
  StatusObservation observation;
  std::lock_guard lock(observers_->mutex);
  observation.observers_ = observers_;
  // Each observation takes the next id from the table's counter, and reset() erases by that id.
  observation.id_ = observers_->nextId++;
  observers_->byId[observation.id_] = std::move(observer);
  return observation;
}

ZunoReachability::StatusObservation& ZunoReachability::StatusObservation::operator=(
    StatusObservation&& other) noexcept {
  // Guards against moving into itself. reset() first removes this token's own entry before it
  // takes over the other's.
  if (this != &other) {
    reset();
    observers_ = std::move(other.observers_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void ZunoReachability::StatusObservation::reset() {
  // lock() fails once the instance and its table are gone, and then only the token's fields are
  // cleared.
  if (auto observers = observers_.lock()) {
    std::lock_guard lock(observers->mutex);
    observers->byId.erase(id_);
  }
  observers_.reset();
  id_ = 0;
}
