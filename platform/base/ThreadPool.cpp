#include "platform/base/ThreadPool.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/base/CheckedMutex.h"
#include "platform/base/RunLoop.h"

namespace base {

struct ThreadPool::Impl {
  static constexpr int kMaxThreads = 128;
  static constexpr int kKeptIdle = 2;

  CheckedMutex mutex;
  std::condition_variable_any wake;  // waits on mutex
  std::deque<Task> tasks GUARDED_BY(mutex);
  int threads GUARDED_BY(mutex) = 0;
  int idle GUARDED_BY(mutex) = 0;

  void worker() {
    std::unique_lock<CheckedMutex> lock(mutex);
    for (;;) {
      while (tasks.empty()) {
        ++idle;
        const bool woke = wake.wait_for(lock, std::chrono::seconds(20), [&] {
          BASE_DCHECK_HELD(mutex);
          return !tasks.empty();
        });
        --idle;
        if (!woke && threads > kKeptIdle) {
          --threads;
          return;
        }
      }
      Task task = std::move(tasks.front());
      tasks.pop_front();
      lock.unlock();
      task();
      task = nullptr;
      // What the main thread waits for may be what this task did.
      RunLoop::main().ranElsewhere();
      lock.lock();
    }
  }
};

ThreadPool& ThreadPool::shared() {
  // Never destroyed: workers are detached and may run while the process exits.
  static ThreadPool* pool = new ThreadPool();
  return *pool;
}

ThreadPool::Impl* ThreadPool::impl() {
  static Impl* impl = new Impl();
  return impl;
}

void ThreadPool::submit(Task task) {
  Impl* p = impl();
  bool spawn = false;
  {
    std::lock_guard<CheckedMutex> lock(p->mutex);
    p->tasks.push_back(std::move(task));
    // Each queued task wants a free thread; start one when the idle ones are all spoken for.
    if (p->idle < static_cast<int>(p->tasks.size()) && p->threads < Impl::kMaxThreads) {
      ++p->threads;
      spawn = true;
    }
  }
  if (spawn) {
    std::thread([p] { p->worker(); }).detach();
  } else {
    p->wake.notify_one();
  }
}

}  // namespace base
