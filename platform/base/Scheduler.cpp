#include "platform/base/Scheduler.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/base/CheckedMutex.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"

namespace base {

struct Scheduler::Impl {
  struct Item {
    Id id;
    std::shared_ptr<Executor> target;
    Task work;
  };
  using Key = std::pair<double, uint64_t>;  // deadline, then order of scheduling
  using Queue = std::map<Key, Item>;
  struct Place {
    Key key;
    bool onMainLoop;
  };

  explicit Impl(bool servesMainLoop) : servesMainLoop(servesMainLoop) {}

  // Work for the main loop is kept apart when the main loop runs it itself: the loop sleeps
  // until its own earliest deadline, so a due timer costs it one wakeup and the watcher none,
  // where handing each one over cost two threads a wakeup apiece.
  const bool servesMainLoop;
  CheckedMutex mutex;
  std::condition_variable_any wake;   // waits on mutex
  Queue items GUARDED_BY(mutex);      // posted to their executor by the watcher
  Queue mainItems GUARDED_BY(mutex);  // run by the main loop when due
  std::unordered_map<Id, Place> index GUARDED_BY(mutex);
  uint64_t nextSeq GUARDED_BY(mutex) = 1;
  Id nextId GUARDED_BY(mutex) = 1;
  bool stopping GUARDED_BY(mutex) = false;
  uint64_t wakeups GUARDED_BY(mutex) = 0;
  std::thread watcher;

  Queue& queueFor(bool onMainLoop) REQUIRES(mutex) { return onMainLoop ? mainItems : items; }

  // Removes and answers the earliest item of `queue` due at `now`, if any.
  bool takeDue(Queue& queue, double now, Item& out) REQUIRES(mutex) {
    auto it = queue.begin();
    if (it == queue.end() || it->first.first > now)
      return false;
    out = std::move(it->second);
    index.erase(out.id);
    queue.erase(it);
    return true;
  }

  // The queue whose first item is the earliest of all, for the manual clock, which moves both.
  Queue* earliestQueue() REQUIRES(mutex) {
    if (items.empty())
      return mainItems.empty() ? nullptr : &mainItems;
    if (mainItems.empty() || items.begin()->first < mainItems.begin()->first)
      return &items;
    return &mainItems;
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
      if (takeDue(items, clock.monotonic(), item)) {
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
  static Scheduler* instance = new Scheduler(MainLoopWork::RunByTheMainLoop);
  return *instance;
}

Scheduler::Scheduler(MainLoopWork mainLoopWork)
    : impl_(std::make_unique<Impl>(mainLoopWork == MainLoopWork::RunByTheMainLoop)) {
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
  // The run loop and the main dispatch queue both run on the main loop.
  const bool onMainLoop = impl_->servesMainLoop && target->isMain();
  Id id;
  bool wakeWatcher = false;
  bool wakeMainLoop = false;
  {
    std::lock_guard<CheckedMutex> lock(impl_->mutex);
    id = impl_->nextId++;
    Impl::Key key{deadline, impl_->nextSeq++};
    Impl::Queue& queue = impl_->queueFor(onMainLoop);
    auto it = queue.emplace(key, Impl::Item{id, std::move(target), std::move(work)}).first;
    impl_->index.emplace(id, Impl::Place{key, onMainLoop});
    // Each sleeper sleeps until the earliest deadline of its own queue; a later one changes
    // nothing for it. The watcher reads its earliest under this lock and holds it until it
    // waits, so the check can never be against an earliest it has not seen; the main loop is
    // told through its own lock. The main loop is not asleep while its own thread schedules.
    if (it == queue.begin()) {
      wakeWatcher = !onMainLoop;
      wakeMainLoop = onMainLoop && !RunLoop::isMainThread();
      if (wakeWatcher || wakeMainLoop)
        ++impl_->wakeups;
    }
  }
  if (wakeWatcher)
    impl_->wake.notify_all();
  if (wakeMainLoop)
    RunLoop::main().wakeForTimers();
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
  std::lock_guard<CheckedMutex> lock(impl_->mutex);
  auto it = impl_->index.find(id);
  if (it == impl_->index.end())
    return false;
  impl_->queueFor(it->second.onMainLoop).erase(it->second.key);
  impl_->index.erase(it);
  return true;
}

uint64_t Scheduler::wakeups() const {
  std::lock_guard<CheckedMutex> lock(impl_->mutex);
  return impl_->wakeups;
}

bool Scheduler::isPending(Id id) const {
  std::lock_guard<CheckedMutex> lock(impl_->mutex);
  return impl_->index.count(id) != 0;
}

void Scheduler::clockChanged() {
  // Taking the lock orders this wake-up after a watcher that has just looked at the old clock
  // and is about to wait: without it the notification could fall between the two and the
  // watcher would sleep on with work due under the new clock.
  { std::lock_guard<CheckedMutex> lock(impl_->mutex); }
  impl_->wake.notify_all();
  if (impl_->servesMainLoop)
    RunLoop::main().wakeForTimers();
}

double Scheduler::nextMainLoopDeadline() const {
  std::lock_guard<CheckedMutex> lock(impl_->mutex);
  if (impl_->mainItems.empty())
    return std::numeric_limits<double>::infinity();
  return impl_->mainItems.begin()->first.first;
}

int Scheduler::runDueMainLoopWork() {
  if (!RunLoop::isMainThread() || Clock::current().asManual())
    return 0;
  // Only what is due when the call begins: a repeating timer re-armed by its own run waits for
  // the next call, so this always ends.
  const double now = Clock::current().monotonic();
  int ran = 0;
  for (;;) {
    Impl::Item item;
    {
      std::lock_guard<CheckedMutex> lock(impl_->mutex);
      if (!impl_->takeDue(impl_->mainItems, now, item))
        break;
    }
    // The main dispatch queue's work goes through the queue, which marks it as its own; posted
    // from the main thread it wakes nothing and runs in the same pass of the loop.
    if (item.target.get() == &RunLoop::main())
      item.work();
    else
      item.target->post(std::move(item.work));
    ++ran;
  }
  return ran;
}

void Scheduler::advanceManual(ManualClock& clock, double target) {
  RunLoop& mainLoop = RunLoop::main();
  const bool onMain = RunLoop::isMainThread();
  // Work posted before time moves runs first, as it would on a live run loop.
  if (onMain)
    mainLoop.runPending();
  for (;;) {
    Impl::Item item;
    double deadline = 0;
    {
      std::lock_guard<CheckedMutex> lock(impl_->mutex);
      Impl::Queue* queue = impl_->earliestQueue();
      if (!queue || queue->begin()->first.first > target)
        break;
      deadline = queue->begin()->first.first;
      impl_->takeDue(*queue, deadline, item);
    }
    clock.setMonotonic(deadline);
    if (item.target->isMain() && onMain) {
      item.work();
      mainLoop.runPending();
      continue;
    }
    // Work of another queue runs there; wait for it (pumping the main queue, which it may
    // need) so that time moves on only once its effects are in place.
    auto done = std::make_shared<std::atomic<bool>>(false);
    item.target->post([work = std::move(item.work), done] {
      work();
      done->store(true);
    });
    if (onMain) {
      mainLoop.runUntil([&] { return done->load(); }, 10.0);
      mainLoop.runPending();
    } else {
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!done->load() && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
  }
  clock.setMonotonic(target);
  if (onMain)
    mainLoop.runPending();
}

}  // namespace base
