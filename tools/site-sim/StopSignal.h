#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/base/CheckedMutex.h"
#include "platform/base/ThreadSafety.h"

namespace sitesim {

// The stop of a worker thread: its owner raises it, and the worker, sleeping on it between two
// steps of its work, wakes at once to end. An owner that starts a worker again lowers it first,
// once the last worker has ended. Any thread.
class StopSignal {
 public:
  void raise() {
    {
      std::lock_guard<base::CheckedMutex> lock(mutex_);
      raised_ = true;
    }
    wake_.notify_all();
  }
  void lower() {
    std::lock_guard<base::CheckedMutex> lock(mutex_);
    raised_ = false;
  }
  // Sleeps until `deadline`; false once the signal is raised (then at once).
  bool sleepUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<base::CheckedMutex> lock(mutex_);
    return !wake_.wait_until(lock, deadline, [this] {
      BASE_DCHECK_HELD(mutex_);
      return raised_;
    });
  }
  bool sleepFor(std::chrono::duration<double> span) {
    return sleepUntil(std::chrono::steady_clock::now() +
                      std::chrono::duration_cast<std::chrono::steady_clock::duration>(span));
  }

 private:
  base::CheckedMutex mutex_;
  std::condition_variable_any wake_;
  bool raised_ GUARDED_BY(mutex_) = false;
};

}  // namespace sitesim
