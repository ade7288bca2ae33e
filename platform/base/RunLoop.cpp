#include "platform/base/RunLoop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/CheckedMutex.h"
#include "platform/base/Clock.h"
#include "platform/base/Scheduler.h"

namespace base {

namespace {

// Static initialisation runs on the process's main thread: it is the main thread unless a
// test or the host binds another.
const std::thread::id kProcessMainThread = std::this_thread::get_id();

using SteadyTime = std::chrono::steady_clock::time_point;

// Rounded up: a sleep that ends a hair before a deadline finds nothing due and sleeps again.
SteadyTime steadyAfter(double seconds) {
  return std::chrono::steady_clock::now() + std::chrono::ceil<std::chrono::steady_clock::duration>(
                                                std::chrono::duration<double>(seconds));
}

bool modeCovers(RunLoopMode wanted, RunLoopMode current) {
  return wanted == RunLoopMode::Common || wanted == current;
}

}  // namespace

struct RunLoop::Impl {
  CheckedMutex mutex;
  std::condition_variable_any wake;  // waits on mutex
  std::deque<Task> tasks GUARDED_BY(mutex);
  // A loop made by another file's static initialiser (before kProcessMainThread is set) is
  // made on that same initial thread.
  std::atomic<std::thread::id> mainThread{
      kProcessMainThread == std::thread::id() ? std::this_thread::get_id() : kProcessMainThread};
  RunLoopMode mode GUARDED_BY(mutex) = RunLoopMode::Default;
  std::vector<std::pair<RunLoopMode, Task>> deferred GUARDED_BY(mutex);
  bool stopRequested GUARDED_BY(mutex) = false;
  bool timersChanged GUARDED_BY(mutex) = false;

  // Sleeps until a task is posted, the earliest timed work of the loop falls due, stop() is
  // asked for, or `until`. The earliest deadline is read after clearing `timersChanged` and
  // the wait checks the flag, so work scheduled earlier meanwhile is never slept past.
  void sleep(SteadyTime until) {
    std::unique_lock<CheckedMutex> lock(mutex);
    if (!tasks.empty() || stopRequested)
      return;
    timersChanged = false;
    lock.unlock();
    Clock& clock = Clock::current();
    if (!clock.asManual()) {
      // An hour at most keeps the sum in range; the loop simply looks again.
      const double delay =
          std::clamp(Scheduler::shared().nextMainLoopDeadline() - clock.monotonic(), 0.0, 3600.0);
      // Rounded up: waking a hair early would find nothing due and sleep again at once.
      const auto due =
          std::chrono::steady_clock::now() + std::chrono::ceil<std::chrono::steady_clock::duration>(
                                                 std::chrono::duration<double>(delay));
      until = std::min(until, due);
    }
    lock.lock();
    wake.wait_until(lock, until, [&] {
      BASE_DCHECK_HELD(mutex);
      return !tasks.empty() || stopRequested || timersChanged;
    });
  }
};

RunLoop& RunLoop::main() {
  // Held once rather than copying the shared pointer on every call: threading checks ask for
  // the main loop on every call of every main-thread-only method.
  static RunLoop* const loop = mainShared().get();
  return *loop;
}

std::shared_ptr<RunLoop> RunLoop::mainShared() {
  // Never destroyed: background threads may post to it while the process exits.
  static auto* loop = new std::shared_ptr<RunLoop>(std::make_shared<RunLoop>());
  return *loop;
}

bool RunLoop::isMainThread() {
  return main().impl_->mainThread.load() == std::this_thread::get_id();
}

RunLoop::RunLoop() : impl_(std::make_unique<Impl>()) {}
RunLoop::~RunLoop() = default;

void RunLoop::bindToCurrentThread() {
  impl_->mainThread.store(std::this_thread::get_id());
}

void RunLoop::post(Task task) {
  {
    std::lock_guard<CheckedMutex> lock(impl_->mutex);
    impl_->tasks.push_back(std::move(task));
  }
  impl_->wake.notify_all();
}

bool RunLoop::runsOnCurrentThread() const {
  return impl_->mainThread.load() == std::this_thread::get_id();
}

int RunLoop::runPending() {
  int ran = 0;
  // A task that keeps re-posting itself must not hang the caller.
  constexpr int kLimit = 1000000;
  while (ran < kLimit) {
    Task task;
    {
      std::lock_guard<CheckedMutex> lock(impl_->mutex);
      if (!impl_->tasks.empty()) {
        task = std::move(impl_->tasks.front());
        impl_->tasks.pop_front();
      }
    }
    if (task) {
      task();
      ++ran;
      continue;
    }
    const int timed = Scheduler::shared().runDueMainLoopWork();
    if (timed == 0)
      break;
    ran += timed;
  }
  return ran;
}

void RunLoop::runFor(double seconds) {
  if (ManualClock* manual = Clock::current().asManual()) {
    manual->advance(seconds);
    return;
  }
  const SteadyTime deadline = steadyAfter(std::max(seconds, 0.0));
  while (std::chrono::steady_clock::now() < deadline) {
    runPending();
    impl_->sleep(deadline);
  }
  runPending();
}

bool RunLoop::runUntil(const std::function<bool()>& predicate, double timeoutSeconds) {
  const SteadyTime deadline = steadyAfter(std::max(timeoutSeconds, 0.0));
  for (;;) {
    runPending();
    if (predicate())
      return true;
    if (std::chrono::steady_clock::now() >= deadline)
      return predicate();
    // The predicate may turn true without a task being posted (state set by another
    // thread), so wake up now and then even when nothing arrives.
    impl_->sleep(
        std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(1)));
  }
}

void RunLoop::run() {
  {
    std::lock_guard<CheckedMutex> lock(impl_->mutex);
    impl_->stopRequested = false;
  }
  for (;;) {
    runPending();
    // No deadline of its own: an hour is a bound that cannot overflow, and the loop looks again.
    impl_->sleep(std::chrono::steady_clock::now() + std::chrono::hours(1));
    std::lock_guard<CheckedMutex> lock(impl_->mutex);
    if (impl_->stopRequested)
      break;
  }
}

void RunLoop::wakeForTimers() {
  {
    std::lock_guard<CheckedMutex> lock(impl_->mutex);
    impl_->timersChanged = true;
  }
  impl_->wake.notify_all();
}

void RunLoop::stop() {
  {
    std::lock_guard<CheckedMutex> lock(impl_->mutex);
    impl_->stopRequested = true;
  }
  impl_->wake.notify_all();
}

RunLoopMode RunLoop::currentMode() const {
  std::lock_guard<CheckedMutex> lock(impl_->mutex);
  return impl_->mode;
}

void RunLoop::setMode(RunLoopMode mode) {
  if (mode == RunLoopMode::Common)
    mode = RunLoopMode::Default;
  std::vector<Task> ready;
  {
    std::lock_guard<CheckedMutex> lock(impl_->mutex);
    impl_->mode = mode;
    auto& deferred = impl_->deferred;
    for (auto it = deferred.begin(); it != deferred.end();) {
      if (modeCovers(it->first, mode)) {
        ready.push_back(std::move(it->second));
        it = deferred.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& task : ready)
    task();
}

void RunLoop::postForMode(RunLoopMode mode, Task task) {
  if (!runsOnCurrentThread()) {
    post([this, mode, task = std::move(task)]() mutable { postForMode(mode, std::move(task)); });
    return;
  }
  {
    std::lock_guard<CheckedMutex> lock(impl_->mutex);
    if (!modeCovers(mode, impl_->mode)) {
      impl_->deferred.emplace_back(mode, std::move(task));
      return;
    }
  }
  task();
}

}  // namespace base
