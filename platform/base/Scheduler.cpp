#include "platform/base/Scheduler.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/base/CheckedMutex.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"

namespace base {

namespace {

// Ids of work handed to the main loop carry this bit over the loop's own id; the watcher's own
// ids never reach it.
constexpr Scheduler::Id kMainLoopBit = Scheduler::Id(1) << 63;

// How long advancing a manual clock waits for the work of another queue before moving on: that
// queue may be stuck behind the caller.
constexpr auto kOtherQueueWait = std::chrono::seconds(10);

// Set once by the thread that ran a piece of work; waited for by the thread advancing the clock.
class Completion {
 public:
  void set() {
    {
      std::lock_guard<CheckedMutex> lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
  }
  bool isSet() {
    std::lock_guard<CheckedMutex> lock(mutex_);
    return done_;
  }
  void waitFor(std::chrono::steady_clock::duration limit) {
    std::unique_lock<CheckedMutex> lock(mutex_);
    changed_.wait_for(lock, limit, [&] {
      BASE_DCHECK_HELD(mutex_);
      return done_;
    });
  }

 private:
  CheckedMutex mutex_;
  std::condition_variable_any changed_;  // waits on mutex_
  bool done_ GUARDED_BY(mutex_) = false;
};

}  // namespace

struct Scheduler::Impl {
  struct Item {
    Id id;
    std::shared_ptr<Executor> target;
    Task work;
  };
  using Key = std::pair<double, uint64_t>;  // deadline, then order of scheduling
  using Queue = std::map<Key, Item>;

  CheckedMutex mutex;
  std::condition_variable_any wake;  // waits on mutex
  Queue items GUARDED_BY(mutex);
  std::unordered_map<Id, Key> index GUARDED_BY(mutex);
  Id nextId GUARDED_BY(mutex) = 1;
  bool stopping GUARDED_BY(mutex) = false;
  uint64_t wakeups GUARDED_BY(mutex) = 0;
  std::thread watcher;

  // Removes and answers the earliest item if it is due at `now`.
  bool takeDue(double now, Item& out) REQUIRES(mutex) {
    auto it = items.begin();
    if (it == items.end() || it->first.first > now)
      return false;
    out = std::move(it->second);
    index.erase(out.id);
    items.erase(it);
    return true;
  }

  void watch() {
    std::unique_lock<CheckedMutex> lock(mutex);
    while (!stopping) {
      Clock& clock = Clock::current();
      if (clock.asManual() || items.empty()) {
        wake.wait(lock);
        continue;
      }
      Item item;
      if (takeDue(clock.monotonic(), item)) {
        lock.unlock();
        item.target->post(std::move(item.work));
        lock.lock();
        continue;
      }
      const double wait = items.begin()->first.first - clock.monotonic();
      wake.wait_for(lock, std::chrono::duration<double>(std::max(wait, 0.0)));
    }
  }
};

Scheduler& Scheduler::shared() {
  // Never destroyed: queues on other threads may schedule work while the process exits.
  static Scheduler* instance = new Scheduler();
  return *instance;
}

Scheduler::Scheduler() : impl_(std::make_unique<Impl>()) {
  impl_->watcher = std::thread([impl = impl_.get()] { impl->watch(); });
}

Scheduler::~Scheduler() {
  {
    std::lock_guard<CheckedMutex> lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  if (impl_->watcher.joinable())
    impl_->watcher.join();
}

Scheduler::Id Scheduler::schedule(double deadline, std::shared_ptr<Executor> target, Task work) {
  // The run loop and the main dispatch queue both run on the main loop, which keeps the time
  // itself; posting through the target keeps the main queue's work its own.
  if (target->isMain()) {
    return kMainLoopBit | RunLoop::main().postAt(deadline, [target = std::move(target),
                                                            work = std::move(work)]() mutable {
      target->post(std::move(work));
    });
  }
  const uint64_t order = nextTimedWorkOrder();
  Id id;
  bool wakeWatcher = false;
  {
    std::lock_guard<CheckedMutex> lock(impl_->mutex);
    id = impl_->nextId++;
    const Impl::Key key{deadline, order};
    auto it = impl_->items.emplace(key, Impl::Item{id, std::move(target), std::move(work)}).first;
    impl_->index.emplace(id, key);
    // The watcher sleeps until the earliest deadline; a later one changes nothing for it. It
    // reads its earliest under this lock and holds it until it waits, so the check can never be
    // against an earliest it has not seen.
    wakeWatcher = it == impl_->items.begin();
    if (wakeWatcher)
      ++impl_->wakeups;
  }
  if (wakeWatcher)
    impl_->wake.notify_all();
  return id;
}

Scheduler::Id Scheduler::scheduleAfter(double seconds,
                                       std::shared_ptr<Executor> target,
                                       Task work) {
  if (!(seconds > 0))
    seconds = 0;
  return schedule(Clock::current().monotonic() + seconds, std::move(target), std::move(work));
}

bool Scheduler::cancel(Id id) {
  if (id & kMainLoopBit)
    return RunLoop::main().cancelTimed(id & ~kMainLoopBit);
  std::lock_guard<CheckedMutex> lock(impl_->mutex);
  auto it = impl_->index.find(id);
  if (it == impl_->index.end())
    return false;
  impl_->items.erase(it->second);
  impl_->index.erase(it);
  return true;
}

uint64_t Scheduler::wakeups() const {
  std::lock_guard<CheckedMutex> lock(impl_->mutex);
  return impl_->wakeups;
}

bool Scheduler::isPending(Id id) const {
  if (id & kMainLoopBit)
    return RunLoop::main().isTimedPending(id & ~kMainLoopBit);
  std::lock_guard<CheckedMutex> lock(impl_->mutex);
  return impl_->index.count(id) != 0;
}

void Scheduler::clockChanged() {
  // Taking the lock orders this wake-up after a watcher that has just looked at the old clock
  // and is about to wait: without it the notification could fall between the two and the
  // watcher would sleep on with work due under the new clock.
  { std::lock_guard<CheckedMutex> lock(impl_->mutex); }
  impl_->wake.notify_all();
}

void Scheduler::advanceManual(ManualClock& clock, double target) {
  RunLoop& mainLoop = RunLoop::main();
  const bool onMain = RunLoop::isMainThread();
  // Work posted before time moves runs first, as it would on a live run loop.
  if (onMain)
    mainLoop.runPending();
  for (;;) {
    double mainDeadline = 0;
    uint64_t mainOrder = 0;
    const bool mainHasWork = mainLoop.earliestTimed(mainDeadline, mainOrder);
    Impl::Item item;
    double deadline = 0;
    bool mainLoopWork = false;
    {
      std::lock_guard<CheckedMutex> lock(impl_->mutex);
      auto first = impl_->items.begin();
      const bool ownFirst = first != impl_->items.end() &&
                            (!mainHasWork || first->first < Impl::Key{mainDeadline, mainOrder});
      if (ownFirst) {
        deadline = first->first.first;
        if (deadline > target)
          break;
        impl_->takeDue(deadline, item);
      } else {
        if (!mainHasWork || mainDeadline > target)
          break;
        deadline = mainDeadline;
        mainLoopWork = true;
      }
    }
    if (mainLoopWork) {
      item.work = mainLoop.takeEarliestTimed();
      item.target = RunLoop::mainShared();
      if (!item.work)
        continue;
    }
    clock.setMonotonic(deadline);
    if (item.target->isMain() && onMain) {
      item.work();
      mainLoop.runPending();
      continue;
    }
    // Work of another queue runs there; wait for it (pumping the main queue, which it may
    // need) so that time moves on only once its effects are in place. The main loop's work may
    // post on to the main loop: the completion follows it there, in order.
    auto done = std::make_shared<Completion>();
    const bool isMain = item.target->isMain();
    item.target->post([work = std::move(item.work), done, isMain, &mainLoop] {
      work();
      if (isMain) {
        mainLoop.post([done] { done->set(); });
      } else {
        done->set();
        mainLoop.wake();
      }
    });
    if (onMain) {
      mainLoop.runUntil([&] { return done->isSet(); },
                        std::chrono::duration<double>(kOtherQueueWait).count(),
                        RunLoop::Looks::WhenWoken);
      mainLoop.runPending();
    } else {
      done->waitFor(kOtherQueueWait);
    }
  }
  clock.setMonotonic(target);
  if (onMain)
    mainLoop.runPending();
}

}  // namespace base
