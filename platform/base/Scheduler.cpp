#include "platform/base/Scheduler.h"

#include <atomic>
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

struct Scheduler::Impl {
  struct Item {
    Id id;
    std::shared_ptr<Executor> target;
    Task work;
  };
  using Key = std::pair<double, uint64_t>;  // deadline, then order of scheduling

  CheckedMutex mutex;
  std::condition_variable_any wake;  // waits on mutex
  std::map<Key, Item> items GUARDED_BY(mutex);
  std::unordered_map<Id, Key> index GUARDED_BY(mutex);
  uint64_t nextSeq GUARDED_BY(mutex) = 1;
  Id nextId GUARDED_BY(mutex) = 1;
  bool stopping GUARDED_BY(mutex) = false;
  uint64_t wakeups GUARDED_BY(mutex) = 0;
  std::thread watcher;

  // Removes and answers the earliest item due at `now`, if any. Caller holds the mutex (checked).
  bool takeDue(double now, Item& out) {
    BASE_DCHECK_HELD(mutex);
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
  Id id;
  bool earliest;
  {
    std::lock_guard<CheckedMutex> lock(impl_->mutex);
    id = impl_->nextId++;
    Impl::Key key{deadline, impl_->nextSeq++};
    auto it = impl_->items.emplace(key, Impl::Item{id, std::move(target), std::move(work)}).first;
    impl_->index.emplace(id, key);
    // The watcher sleeps until the earliest deadline; a later one changes nothing for it. The
    // check is made under the lock the watcher holds from reading the earliest until it waits,
    // so it can never be against an earliest the watcher has not seen.
    earliest = it == impl_->items.begin();
    if (earliest)
      ++impl_->wakeups;
  }
  if (earliest)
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
    Impl::Item item;
    double deadline = 0;
    {
      std::lock_guard<CheckedMutex> lock(impl_->mutex);
      auto it = impl_->items.begin();
      if (it == impl_->items.end() || it->first.first > target)
        break;
      deadline = it->first.first;
      impl_->takeDue(deadline, item);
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
