/*
 * Implements dispatch queues on a shared thread pool and the main run loop, plus a repeating timer
 * and a counting semaphore. submit sends main-queue tasks to the main run loop; other tasks go
 * into the queue's State deque under its mutex, and pump starts them on ThreadPool. A serial queue
 * uses one draining worker per batch, while a concurrent queue starts tasks one by one up to a
 * barrier. Every task runs inside a CurrentQueueScope, so current and runsOnCurrentThread can
 * answer from the thread-local pointer. DispatchTimer re-arms itself through Scheduler before each
 * handler call and holds itself only weakly.
 */
#include "platform/base/DispatchQueue.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>

#include "platform/base/CheckedMutex.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/ThreadPool.h"

namespace base {

namespace {

thread_local DispatchQueue* tlCurrent = nullptr;

// Restores the previous pointer on exit, so scopes opened inside one another unwind correctly.
class CurrentQueueScope {
 public:
  explicit CurrentQueueScope(DispatchQueue* q) : previous_(tlCurrent) { tlCurrent = q; }
  ~CurrentQueueScope() { tlCurrent = previous_; }

 private:
  DispatchQueue* previous_;
};

// A serial queue gives up its thread after this many tasks so that a busy queue cannot
// starve others.
constexpr int kSerialBatch = 64;

class MainDispatchQueue final : public DispatchQueue {
 public:
  MainDispatchQueue() : DispatchQueue("main", true, true) {}
};

class PlainDispatchQueue final : public DispatchQueue {
 public:
  PlainDispatchQueue(std::string label, bool serial)
      : DispatchQueue(std::move(label), serial, false) {}
};

}  // namespace

struct DispatchQueue::State {
  struct Item {
    Task task;
    bool barrier;
  };
  CheckedMutex mutex;
  std::deque<Item> items GUARDED_BY(mutex);
  // On a serial queue this is 0 or 1 and means a drain worker has been submitted; on a concurrent
  // queue it counts pool tasks started but not yet finished.
  int running GUARDED_BY(mutex) = 0;
  bool barrierRunning GUARDED_BY(mutex) = false;
};

void WorkHandle::cancel() {
  if (id_)
    Scheduler::shared().cancel(id_);
}

bool WorkHandle::isPending() const {
  return id_ && Scheduler::shared().isPending(id_);
}

DispatchQueue::DispatchQueue(std::string label, bool serial, bool main)
    : label_(std::move(label)), serial_(serial), main_(main), state_(std::make_shared<State>()) {}

DispatchQueue::~DispatchQueue() = default;

std::shared_ptr<DispatchQueue> DispatchQueue::main() {
  // The heap pointer is never freed, so the main queue outlives static destruction, and the raw
  // `this` captured in submit stays valid.
  static auto* queue = new std::shared_ptr<DispatchQueue>(std::make_shared<MainDispatchQueue>());
  return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global(QueuePriority priority) {
  static auto* queues = new std::shared_ptr<DispatchQueue>[4] {
    std::make_shared<PlainDispatchQueue>("global.high", false),
        std::make_shared<PlainDispatchQueue>("global.default", false),
        std::make_shared<PlainDispatchQueue>("global.low", false),
        std::make_shared<PlainDispatchQueue>("global.background", false)
  };
  // Indexed by enum order, from High = 0 to Background = 3; all four are concurrent.
  return queues[static_cast<int>(priority)];
}

std::shared_ptr<DispatchQueue> DispatchQueue::makeSerial(std::string label) {
  return std::make_shared<PlainDispatchQueue>(std::move(label), true);
}

std::shared_ptr<DispatchQueue> DispatchQueue::makeConcurrent(std::string label) {
  return std::make_shared<PlainDispatchQueue>(std::move(label), false);
}

DispatchQueue* DispatchQueue::current() {
  // The main thread outside any task still counts as being on the main queue.
  if (!tlCurrent && RunLoop::isMainThread())
    return main().get();
  return tlCurrent;
}

bool DispatchQueue::runsOnCurrentThread() const {
  if (main_)
    return RunLoop::isMainThread();
  return tlCurrent == this;
}

void DispatchQueue::async(Task task) {
  submit(std::move(task), false);
}

void DispatchQueue::barrierAsync(Task task) {
  submit(std::move(task), true);
}

void DispatchQueue::sync(const Task& task) {
  runAndWait(task, false);
}

void DispatchQueue::barrierSync(const Task& task) {
  runAndWait(task, true);
}

void DispatchQueue::runAndWait(const Task& task, bool barrier) {
  // Running inline keeps a serial queue from waiting on itself.
  if (runsOnCurrentThread()) {
    task();
    return;
  }
  std::promise<void> done;
  auto future = done.get_future();
  const bool onMain = RunLoop::isMainThread();
  submit(
      [&, onMain] {
        task();
        done.set_value();
        // Told at once: the pool tells the main loop only when its turn ends, which a serial
        // queue's batch of further tasks would hold back.
        if (onMain)
          RunLoop::main().wake();
      },
      barrier);
  if (onMain) {
    // The task may need the main queue (a callback posted back to it): keep serving it.
    RunLoop::main().runUntil(
        [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 1e9,
        RunLoop::Looks::WhenWoken);
  } else {
    future.wait();
  }
}

WorkHandle DispatchQueue::after(double seconds, Task task) {
  return WorkHandle(
      Scheduler::shared().scheduleAfter(seconds, shared_from_this(), std::move(task)));
}

void DispatchQueue::submit(Task task, bool barrier) {
  if (main_) {
    RunLoop::main().post([this, task = std::move(task)] {
      CurrentQueueScope scope(this);
      task();
    });
    return;
  }
  {
    std::lock_guard<CheckedMutex> lock(state_->mutex);
    // The barrier flag is dropped on serial queues, where order already runs tasks one at a time.
    state_->items.push_back({std::move(task), barrier && !serial_});
  }
  pump();
}

void DispatchQueue::pump() {
  // Each worker holds `self`, so the queue lives until its queued work is done even if callers
  // drop it.
  auto self = shared_from_this();
  std::lock_guard<CheckedMutex> lock(state_->mutex);
  if (serial_) {
    // A running worker will pick up the new item itself.
    if (state_->running || state_->items.empty())
      return;
    state_->running = 1;
    ThreadPool::shared().submit([self] {
      CurrentQueueScope scope(self.get());
      // With 100 tasks queued, this worker runs 64 and clears running; pump then submits a new
      // worker for the other 36.
      for (int n = 0; n < kSerialBatch; ++n) {
        Task task;
        {
          std::lock_guard<CheckedMutex> l(self->state_->mutex);
          if (self->state_->items.empty()) {
            // running is cleared under the same lock as the emptiness check, so a racing submit
            // either lands before the check or sees running at 0 and starts a worker.
            self->state_->running = 0;
            return;
          }
          task = std::move(self->state_->items.front().task);
          self->state_->items.pop_front();
        }
        task();
      }
      {
        std::lock_guard<CheckedMutex> l(self->state_->mutex);
        self->state_->running = 0;
      }
      self->pump();
    });
    return;
  }
  // Concurrent: start everything up to the next barrier; a barrier starts alone once the
  // tasks before it are done.
  while (!state_->items.empty() && !state_->barrierRunning) {
    auto& front = state_->items.front();
    if (front.barrier) {
      // The barrier waits here until running reaches 0; the pump of the last finishing task starts
      // it.
      if (state_->running > 0)
        break;
      state_->barrierRunning = true;
    }
    Task task = std::move(front.task);
    const bool isBarrier = front.barrier;
    state_->items.pop_front();
    ++state_->running;
    ThreadPool::shared().submit([self, task = std::move(task), isBarrier] {
      {
        CurrentQueueScope scope(self.get());
        task();
      }
      {
        std::lock_guard<CheckedMutex> l(self->state_->mutex);
        --self->state_->running;
        if (isBarrier)
          self->state_->barrierRunning = false;
      }
      self->pump();
    });
    // Nothing after a barrier starts until it finishes.
    if (isBarrier)
      break;
  }
}

std::shared_ptr<DispatchTimer> DispatchTimer::make(std::shared_ptr<DispatchQueue> queue,
                                                   double interval,
                                                   Task handler) {
  return std::make_shared<DispatchTimer>(std::move(queue), interval, std::move(handler));
}

DispatchTimer::DispatchTimer(std::shared_ptr<DispatchQueue> queue, double interval, Task handler)
    : queue_(std::move(queue)),
      interval_(interval > 0 ? interval : 0.001),
      handler_(std::move(handler)) {}

DispatchTimer::~DispatchTimer() {
  cancelled_ = true;
  if (auto id = pending_.load())
    Scheduler::shared().cancel(id);
}

void DispatchTimer::resume() {
  // Only the first resume arms the timer; later calls and calls after cancel do nothing.
  if (cancelled_ || resumed_.exchange(true))
    return;
  arm(Clock::current().monotonic() + interval_);
}

void DispatchTimer::cancel() {
  cancelled_ = true;
  if (auto id = pending_.exchange(0))
    Scheduler::shared().cancel(id);
}

void DispatchTimer::arm(double deadline) {
  std::weak_ptr<DispatchTimer> weak = weak_from_this();
  // The weak capture keeps a pending tick from keeping the timer alive; the destructor cancels
  // that tick.
  pending_ = Scheduler::shared().schedule(deadline, queue_, [weak, deadline] {
    auto timer = weak.lock();
    if (!timer || timer->cancelled_)
      return;
    // A late tick (the system was busy) does not cause a burst: whole missed periods are
    // skipped.
    const double now = Clock::current().monotonic();
    double next = deadline + timer->interval_;
    // With deadline 10, interval 1 and now 13.5, next goes 11, 12, 13 and stops, since 14 > 13.5.
    // The tick at 13 is already due, so one tick follows at once, then one at 14.
    while (next + timer->interval_ <= now)
      next += timer->interval_;
    // The timer is re-armed before the handler runs, so a cancel() inside the handler finds and
    // cancels the new pending id.
    timer->arm(next);
    timer->handler_();
  });
  // A cancel that ran while this call was scheduling may have missed the new id, so it is checked
  // again here.
  if (cancelled_) {
    if (auto id = pending_.exchange(0))
      Scheduler::shared().cancel(id);
  }
}

struct Semaphore::Impl {
  CheckedMutex mutex;
  std::condition_variable_any cv;  // waits on mutex
  long value GUARDED_BY(mutex);
};

Semaphore::Semaphore(long value) : impl_(std::make_unique<Impl>()) {
  impl_->value = value;
}

Semaphore::~Semaphore() = default;

void Semaphore::signal() {
  // Notify under the lock: a waiter that wakes may destroy the semaphore at once.
  std::lock_guard<CheckedMutex> lock(impl_->mutex);
  ++impl_->value;
  impl_->cv.notify_one();
}

bool Semaphore::wait(double timeoutSeconds) {
  std::unique_lock<CheckedMutex> lock(impl_->mutex);
  // The predicate checks the count again after each wake, so a spurious wake or a lost race goes
  // back to waiting.
  auto ready = [&] {
    BASE_DCHECK_HELD(impl_->mutex);
    return impl_->value > 0;
  };
  if (timeoutSeconds < 0) {
    impl_->cv.wait(lock, ready);
  } else if (!impl_->cv.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), ready)) {
    return false;
  }
  --impl_->value;
  return true;
}

}  // namespace base
