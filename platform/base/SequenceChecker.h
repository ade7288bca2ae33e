#pragma once

// Checks of threading contracts, on in every build that runs tests and off in release builds
// (CASTNOVA_DCHECKS, set by the build). A failed check prints where it was called from and
// aborts, so a call from the wrong thread fails loudly in a test instead of racing quietly.
//
// Main-thread-only classes (views, controllers, the HUD, the live session's public calls) open
// each public method with BASE_DCHECK_MAIN_THREAD(). State that lives on one worker thread,
// bound to whichever first uses it (the live session's encoders, on their capture threads),
// holds a SequenceChecker and checks it with BASE_DCHECK_SEQUENCE(checker_). State on a
// dispatch queue checks the queue itself (QueueCheck.h).

#include <atomic>
#include <thread>

namespace base {

namespace detail {
[[noreturn]] void sequenceCheckFailed(const char* what,
                                      const char* function,
                                      const char* file,
                                      int line);
bool onMainThread();
}  // namespace detail

class SequenceChecker {
 public:
  // True on the thread that first asked (binding it there), or after detach() on any thread,
  // which it then binds to.
  bool calledOnValidSequence() const;
  // Lets the next caller bind anew, for objects handed from one thread to another.
  void detach();

 private:
  mutable std::atomic<std::thread::id> owner_{};
};

}  // namespace base

#if defined(CASTNOVA_DCHECKS)
#define BASE_DCHECK_MAIN_THREAD()                                                       \
  do {                                                                                  \
    if (!::base::detail::onMainThread())                                                \
      ::base::detail::sequenceCheckFailed("main thread", __func__, __FILE__, __LINE__); \
  } while (0)
#define BASE_DCHECK_SEQUENCE(checker)                                                \
  do {                                                                               \
    if (!(checker).calledOnValidSequence())                                          \
      ::base::detail::sequenceCheckFailed("sequence", __func__, __FILE__, __LINE__); \
  } while (0)
#else
#define BASE_DCHECK_MAIN_THREAD() \
  do {                            \
  } while (0)
#define BASE_DCHECK_SEQUENCE(checker) \
  do {                                \
    (void)sizeof(checker);            \
  } while (0)
#endif
