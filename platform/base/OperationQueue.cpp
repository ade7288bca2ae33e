/*
 * Runs Operation objects on the shared ThreadPool, no more than a set number at once. addOperation
 * and resuming from suspension add to or reopen the waiting deque and then call pump. pump moves
 * operations from waiting to executing under the mutex while the width allows, and submits each
 * one to the pool outside the lock. Each pool task starts its operation, removes it from
 * executing, wakes anyone waiting on idle and pumps again, so each finished operation can start
 * the next. The pool tasks hold the Impl through a shared pointer, so the state they touch stays
 * alive while they run.
 */
#include "platform/base/OperationQueue.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/base/CheckedMutex.h"
#include "platform/base/ThreadPool.h"

namespace base {

// The exchange makes a repeated or concurrent call return at once. A cancelled operation skips
// main but is still marked finished and still runs its completion block.
void Operation::start() {
  if (finished_.load() || executing_.exchange(true))
    return;
  if (!cancelled_.load())
    main();
  executing_ = false;
  finished_ = true;
  if (completion_)
    completion_();
}

struct OperationQueue::Impl : std::enable_shared_from_this<OperationQueue::Impl> {
  CheckedMutex mutex;
  std::condition_variable_any idle;  // waits on mutex
  std::deque<std::shared_ptr<Operation>> waiting GUARDED_BY(mutex);
  // Started and not yet finished, so that cancelling all reaches them too.
  std::vector<std::shared_ptr<Operation>> executing GUARDED_BY(mutex);
  int running GUARDED_BY(mutex) = 0;
  // Zero or any negative width, such as the default -1, falls back to 64 in effectiveWidth.
  int width GUARDED_BY(mutex) = -1;
  bool suspended GUARDED_BY(mutex) = false;

  // "As many as the machine likes" still has a ceiling so a flood of blocking operations
  // cannot spawn threads without end.
  int effectiveWidth() const REQUIRES(mutex) { return width > 0 ? width : 64; }

  void pump() {
    // Operations are chosen under the lock but submitted after it is released. A pool task that
    // runs at once and then locks the mutex is therefore not held up by this pump.
    std::vector<std::shared_ptr<Operation>> starting;
    {
      std::lock_guard<CheckedMutex> lock(mutex);
      while (!suspended && !waiting.empty() && running < effectiveWidth()) {
        starting.push_back(std::move(waiting.front()));
        waiting.pop_front();
        executing.push_back(starting.back());
        ++running;
      }
    }
    for (auto& op : starting) {
      ThreadPool::shared().submit([self = shared_from_this(), op] {
        op->start();
        {
          std::lock_guard<CheckedMutex> lock(self->mutex);
          auto& list = self->executing;
          list.erase(std::find(list.begin(), list.end(), op));
          --self->running;
        }
        self->idle.notify_all();
        self->pump();
      });
    }
  }
};

OperationQueue::OperationQueue(std::string name, int maxConcurrentOperationCount)
    : name_(std::move(name)), impl_(std::make_shared<Impl>()) {
  impl_->width = maxConcurrentOperationCount;
}

OperationQueue::~OperationQueue() {
  waitUntilAllOperationsAreFinished();
}

void OperationQueue::setMaxConcurrentOperationCount(int count) {
  {
    std::lock_guard<CheckedMutex> lock(impl_->mutex);
    impl_->width = count;
  }
  impl_->pump();
}

int OperationQueue::maxConcurrentOperationCount() const {
  std::lock_guard<CheckedMutex> lock(impl_->mutex);
  return impl_->width;
}

void OperationQueue::addOperation(std::shared_ptr<Operation> operation) {
  if (!operation)
    return;
  {
    std::lock_guard<CheckedMutex> lock(impl_->mutex);
    impl_->waiting.push_back(std::move(operation));
  }
  impl_->pump();
}

void OperationQueue::addOperation(std::function<void()> block) {
  addOperation(BlockOperation::make(std::move(block)));
}

void OperationQueue::cancelAllOperations() {
  std::lock_guard<CheckedMutex> lock(impl_->mutex);
  // Running operations are told too; they see it through isCancelled().
  for (auto& op : impl_->waiting)
    op->cancel();
  for (auto& op : impl_->executing)
    op->cancel();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
  std::unique_lock<CheckedMutex> lock(impl_->mutex);
  impl_->idle.wait(lock, [&] {
    BASE_DCHECK_HELD(impl_->mutex);
    // A suspended queue counts its waiting operations as done, because they cannot start until it
    // is resumed. Only the running count has to reach zero.
    return (impl_->suspended || impl_->waiting.empty()) && impl_->running == 0;
  });
}

void OperationQueue::setSuspended(bool suspended) {
  {
    std::lock_guard<CheckedMutex> lock(impl_->mutex);
    impl_->suspended = suspended;
  }
  impl_->idle.notify_all();
  if (!suspended)
    impl_->pump();
}

bool OperationQueue::isSuspended() const {
  std::lock_guard<CheckedMutex> lock(impl_->mutex);
  return impl_->suspended;
}

size_t OperationQueue::operationCount() const {
  std::lock_guard<CheckedMutex> lock(impl_->mutex);
  return impl_->waiting.size() + static_cast<size_t>(impl_->running);
}

}  // namespace base
