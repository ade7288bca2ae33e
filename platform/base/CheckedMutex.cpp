#include "platform/base/CheckedMutex.h"

#include <cstdio>
#include <cstdlib>

namespace base::detail {

void lockCheckFailed(const char* mutex, const char* function, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: %s called without holding %s\n", file, line, function, mutex);
  std::fflush(stderr);
  std::abort();
}

void lockTakenAgain() {
  // Waiting here would wait for ever: the lock's holder is the thread that waits.
  std::fputs("a thread took a lock it already holds (a call back in under the lock)\n", stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace base::detail
