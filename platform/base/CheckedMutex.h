#pragma once

// A mutex that knows which thread holds it, so that a function documented as "called with the
// lock held" can say so in code: BASE_DCHECK_HELD(mutex_) aborts, as the other threading checks
// do (SequenceChecker.h), when the calling thread does not hold it. It is a drop-in for
// std::mutex with std::lock_guard and std::unique_lock; a condition variable waits on it as a
// std::condition_variable_any. The owner is kept in every build (one relaxed store per lock
// and unlock); only the check is left out of release builds. This is the one place a bare
// standard mutex stands (scripts/check-layers refuses any other).

#include <atomic>
#include <mutex>
#include <thread>

namespace base {

namespace detail {
[[noreturn]] void lockCheckFailed(const char* mutex,
                                  const char* function,
                                  const char* file,
                                  int line);
}  // namespace detail

class CheckedMutex {
 public:
  void lock() {
    mutex_.lock();
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  }
  bool try_lock() {
    if (!mutex_.try_lock())
      return false;
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return true;
  }
  void unlock() {
    owner_.store(std::thread::id{}, std::memory_order_relaxed);
    mutex_.unlock();
  }
  // Only the holder can see its own id here: another thread's store is never mistaken for ours.
  bool heldByCurrentThread() const {
    return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
  }

 private:
  std::mutex mutex_;
  std::atomic<std::thread::id> owner_{};
};

}  // namespace base

#if defined(CASTNOVA_DCHECKS)
#define BASE_DCHECK_HELD(mutex)                                              \
  do {                                                                       \
    if (!(mutex).heldByCurrentThread())                                      \
      ::base::detail::lockCheckFailed(#mutex, __func__, __FILE__, __LINE__); \
  } while (0)
#else
#define BASE_DCHECK_HELD(mutex) \
  do {                          \
    (void)sizeof(mutex);        \
  } while (0)
#endif
