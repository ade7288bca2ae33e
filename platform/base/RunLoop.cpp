#include "platform/base/RunLoop.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/CheckedMutex.h"
#include "platform/base/Clock.h"

namespace base {

namespace {

// Static initialisation runs on the process's main thread: it is the main thread unless a
// test or the host binds another.
const std::thread::id kProcessMainThread = std::this_thread::get_id();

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
      if (impl_->tasks.empty())
        break;
      task = std::move(impl_->tasks.front());
      impl_->tasks.pop_front();
    }
    if (task)
      task();
    ++ran;
  }
  return ran;
}

void RunLoop::runFor(double seconds) {
  if (ManualClock* manual = Clock::current().asManual()) {
    manual->advance(seconds);
    return;
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(seconds, 0.0));
  for (;;) {
    runPending();
    std::unique_lock<CheckedMutex> lock(impl_->mutex);
    if (!impl_->tasks.empty())
      continue;
    if (impl_->wake.wait_until(lock, deadline) == std::cv_status::timeout && impl_->tasks.empty()) {
      break;
    }
  }
  runPending();
}

bool RunLoop::runUntil(const std::function<bool()>& predicate, double timeoutSeconds) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration<double>(std::max(timeoutSeconds, 0.0));
  for (;;) {
    runPending();
    if (predicate())
      return true;
    if (std::chrono::steady_clock::now() >= deadline)
      return predicate();
    // The predicate may turn true without a task being posted (state set by another
    // thread), so wake up now and then even when nothing arrives.
    std::unique_lock<CheckedMutex> lock(impl_->mutex);
    if (impl_->tasks.empty())
      impl_->wake.wait_for(lock, std::chrono::milliseconds(1));
  }
}

void RunLoop::run() {
  {
    std::lock_guard<CheckedMutex> lock(impl_->mutex);
    impl_->stopRequested = false;
  }
  for (;;) {
    runPending();
    std::unique_lock<CheckedMutex> lock(impl_->mutex);
    if (impl_->stopRequested)
      break;
    if (impl_->tasks.empty()) {
      impl_->wake.wait(lock, [&] {
        BASE_DCHECK_HELD(impl_->mutex);
        return !impl_->tasks.empty() || impl_->stopRequested;
      });
    }
    if (impl_->stopRequested)
      break;
  }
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
