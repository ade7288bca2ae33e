#include "platform/base/SequenceChecker.h"

#include <cstdio>
#include <cstdlib>

#include "platform/base/RunLoop.h"

namespace base {

namespace detail {

void sequenceCheckFailed(const char* what, const char* function, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: %s called off its %s\n", file, line, function, what);
  std::fflush(stderr);
  std::abort();
}

bool onMainThread() {
  return RunLoop::isMainThread();
}

}  // namespace detail

bool SequenceChecker::calledOnValidSequence() const {
  const std::thread::id self = std::this_thread::get_id();
  std::thread::id expected{};
  if (owner_.compare_exchange_strong(expected, self))
    return true;
  return expected == self;
}

void SequenceChecker::detach() {
  owner_.store(std::thread::id{});
}

}  // namespace base
