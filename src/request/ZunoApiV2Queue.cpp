#include "request/ZunoApiV2Queue.h"

namespace {

struct IndicatorState {
  std::function<void(bool)> handler GUARDED_BY(ZunoApiV2Queue::classLock());
  bool visible GUARDED_BY(ZunoApiV2Queue::classLock()) = false;
  // What the handler was last told, and whether a thread is telling it now: one thread at a
  // time tells it, until it has caught up with `visible`.
  bool told GUARDED_BY(ZunoApiV2Queue::classLock()) = false;
  bool telling GUARDED_BY(ZunoApiV2Queue::classLock()) = false;
};

IndicatorState& indicator() {
  static IndicatorState* state = new IndicatorState();
  return *state;
}

}  // namespace

ZunoApiV2Queue::ZunoApiV2Queue() : base::OperationQueue("ZunoApiV2Queue") {}

ZunoApiV2Queue& ZunoApiV2Queue::shared() {
  // Never destroyed: operations may still be finishing while the process exits.
  static ZunoApiV2Queue* queue = new ZunoApiV2Queue();
  return *queue;
}

base::CheckedMutex& ZunoApiV2Queue::classLock() {
  static base::CheckedMutex* lock = new base::CheckedMutex();
  return *lock;
}

void ZunoApiV2Queue::safeAddOperation(std::shared_ptr<base::Operation> operation) {
  BASE_DCHECK_HELD(classLock());
  if (!operation)
    return;
  safeOpQueue_.insert(std::move(operation));
  indicator().visible = true;
}

void ZunoApiV2Queue::safeRemoveOperation(const base::Operation* operation) {
  BASE_DCHECK_HELD(classLock());
  for (auto it = safeOpQueue_.begin(); it != safeOpQueue_.end(); ++it) {
    if (it->get() == operation) {
      safeOpQueue_.erase(it);
      break;
    }
  }
  if (safeOpQueue_.empty())
    indicator().visible = false;
}

size_t ZunoApiV2Queue::getSafeOperationCount() {
  std::lock_guard lock(classLock());
  return safeOpQueue_.size();
}

bool ZunoApiV2Queue::hasWorkInFlight() {
  // An operation is kept for its main-queue blocks before it finishes, so there is no moment
  // between the two counts when a request is in neither.
  return operationCount() > 0 || getSafeOperationCount() > 0;
}

void ZunoApiV2Queue::setNetworkActivityIndicatorHandler(std::function<void(bool)> handler) {
  std::lock_guard lock(classLock());
  indicator().handler = std::move(handler);
}

void ZunoApiV2Queue::tellNetworkActivity() {
  IndicatorState& state = indicator();
  {
    std::lock_guard lock(classLock());
    // The thread telling now looks again before it stops, and finds this change.
    if (state.telling)
      return;
    state.telling = true;
  }
  for (;;) {
    std::function<void(bool)> handler;
    bool visible = false;
    {
      std::lock_guard lock(classLock());
      if (state.told == state.visible) {
        state.telling = false;
        return;
      }
      visible = state.told = state.visible;
      handler = state.handler;
    }
    // Without the lock: a handler that asks the queue, or starts a request, would otherwise
    // wait on itself.
    if (handler)
      handler(visible);
  }
}

bool ZunoApiV2Queue::networkActivityIndicatorVisible() {
  std::lock_guard lock(classLock());
  return indicator().visible;
}
