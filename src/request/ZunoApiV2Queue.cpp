#include "request/ZunoApiV2Queue.h"

namespace {

// Guarded by ZunoApiV2Queue::classLock().
struct IndicatorState {
  std::function<void(bool)> handler;
  bool visible = false;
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
  IndicatorState& state = indicator();
  if (!state.visible) {
    state.visible = true;
    if (state.handler)
      state.handler(true);
  }
}

void ZunoApiV2Queue::safeRemoveOperation(const base::Operation* operation) {
  BASE_DCHECK_HELD(classLock());
  for (auto it = safeOpQueue_.begin(); it != safeOpQueue_.end(); ++it) {
    if (it->get() == operation) {
      safeOpQueue_.erase(it);
      break;
    }
  }
  IndicatorState& state = indicator();
  if (safeOpQueue_.empty() && state.visible) {
    state.visible = false;
    if (state.handler)
      state.handler(false);
  }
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

bool ZunoApiV2Queue::networkActivityIndicatorVisible() {
  std::lock_guard lock(classLock());
  return indicator().visible;
}
