#include "platform/base/CheckedMutex.h"

#include <cstdlib>
#include <string>

#include "platform/base/Log.h"

namespace base::detail {

void lockCheckFailed(const char* mutex, const char* function, const char* file, int line) {
  Log::fatal(std::string(file) + ":" + std::to_string(line) + ": " + function +
             " called without holding " + mutex);
  std::abort();
}

void lockTakenAgain() {
  // Waiting here would wait for ever: the lock's holder is the thread that waits.
  Log::fatal("a thread took a lock it already holds (a call back in under the lock)");
  std::abort();
}

}  // namespace base::detail
