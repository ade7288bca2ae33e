/*
 * Reports a failed threading check, then aborts. It also binds a SequenceChecker to the first
 * thread that checks it, using an atomic compare-and-swap so that two racing first callers agree
 * on one owner.
 */
#include "platform/base/SequenceChecker.h"

#include <cstdlib>
#include <string>

#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"

namespace base {

namespace detail {

void sequenceCheckFailed(const char* what, const char* function, const char* file, int line) {
  Log::fatal(std::string(file) + ":" + std::to_string(line) + ": " + function + " called off its " +
             what);
  std::abort();
}

bool onMainThread() {
  return RunLoop::isMainThread();
}

}  // namespace detail

bool SequenceChecker::calledOnValidSequence() const {
  const std::thread::id self = std::this_thread::get_id();
  std::thread::id expected{};
  // If the swap fails, `expected` now holds the current owner, and the check passes only when that
  // owner is this thread.
  if (owner_.compare_exchange_strong(expected, self))
    return true;
  return expected == self;
}

void SequenceChecker::detach() {
  owner_.store(std::thread::id{});
}

}  // namespace base
