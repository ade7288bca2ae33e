#pragma once

// A mutex that knows which thread holds it, so that a function documented as "called with the
// lock held" can say so in code: BASE_DCHECK_HELD(mutex_) aborts, as the other threading checks
// do (SequenceChecker.h), when the calling thread does not hold it, and a thread that takes the
// lock it already holds (a hook that calls back in) aborts instead of hanging. It is a drop-in
// for std::mutex with std::lock_guard and std::unique_lock; a condition variable waits on it as
// a std::condition_variable_any. The owner is kept in every build (one relaxed store per lock
// and unlock); only the checks are left out of release builds.
//
// It is also a capability of clang's thread-safety analysis (ThreadSafety.h): the fields it
// guards are declared GUARDED_BY it, and std::lock_guard and std::unique_lock of it (specialised
// below, as the standard library's own carry no annotations) tell the compiler where it is held.
// This is the one place a bare standard mutex stands (scripts/check-layers refuses any other).

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/base/ThreadSafety.h"

namespace base {

namespace detail {
[[noreturn]] void lockCheckFailed(const char* mutex,
                                  const char* function,
                                  const char* file,
                                  int line);
[[noreturn]] void lockTakenAgain();
}  // namespace detail

class CAPABILITY("mutex") CheckedMutex {
 public:
  void lock() ACQUIRE() {
#if defined(CASTNOVA_DCHECKS)
    if (heldByCurrentThread())
      detail::lockTakenAgain();
#endif
    mutex_.lock();
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  }
  bool try_lock() TRY_ACQUIRE(true) {
    if (!mutex_.try_lock())
      return false;
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return true;
  }
  void unlock() RELEASE() {
    owner_.store(std::thread::id{}, std::memory_order_relaxed);
    mutex_.unlock();
  }
  // Only the holder can see its own id here: another thread's store is never mistaken for ours.
  bool heldByCurrentThread() const {
    return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
  }
  // Returns only when the calling thread holds the lock (checked where checks are built), and
  // from here on the compiler takes it as held: use BASE_DCHECK_HELD.
  void assertHeld(const char* name, const char* function, const char* file, int line) const
      ASSERT_CAPABILITY(this) {
#if defined(CASTNOVA_DCHECKS)
    if (!heldByCurrentThread())
      detail::lockCheckFailed(name, function, file, line);
#else
    (void)name, (void)function, (void)file, (void)line;
#endif
  }

 private:
  std::mutex mutex_;
  std::atomic<std::thread::id> owner_{};
};

}  // namespace base

#define BASE_DCHECK_HELD(mutex) (mutex).assertHeld(#mutex, __func__, __FILE__, __LINE__)

// The standard scoped locks, for the checked lock, with the annotations that let the compiler
// follow them. Only what this code base uses of them is here.
namespace std {

template <>
class SCOPED_CAPABILITY lock_guard<base::CheckedMutex> {
 public:
  using mutex_type = base::CheckedMutex;
  explicit lock_guard(mutex_type& m) ACQUIRE(m) : m_(m) { m_.lock(); }
  lock_guard(mutex_type& m, adopt_lock_t) REQUIRES(m) : m_(m) {}
  ~lock_guard() RELEASE() { m_.unlock(); }
  lock_guard(const lock_guard&) = delete;
  lock_guard& operator=(const lock_guard&) = delete;

 private:
  mutex_type& m_;
};

template <>
class SCOPED_CAPABILITY unique_lock<base::CheckedMutex> {
 public:
  using mutex_type = base::CheckedMutex;
  explicit unique_lock(mutex_type& m) ACQUIRE(m) : m_(&m) {
    m_->lock();
    owns_ = true;
  }
  unique_lock(mutex_type& m, defer_lock_t) EXCLUDES(m) : m_(&m) {}
  unique_lock(mutex_type& m, adopt_lock_t) REQUIRES(m) : m_(&m), owns_(true) {}
  ~unique_lock() RELEASE() {
    if (owns_)
      m_->unlock();
  }
  unique_lock(const unique_lock&) = delete;
  unique_lock& operator=(const unique_lock&) = delete;

  void lock() ACQUIRE() {
    m_->lock();
    owns_ = true;
  }
  bool try_lock() TRY_ACQUIRE(true) {
    owns_ = m_->try_lock();
    return owns_;
  }
  void unlock() RELEASE() {
    owns_ = false;
    m_->unlock();
  }
  bool owns_lock() const { return owns_; }
  explicit operator bool() const { return owns_; }
  mutex_type* mutex() const { return m_; }

 private:
  mutex_type* m_;
  bool owns_ = false;
};

}  // namespace std
