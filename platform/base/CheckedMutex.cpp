#include "platform/base/CheckedMutex.h"

#include <cstdio>
#include <cstdlib>

namespace base::detail {

void lockCheckFailed(const char* mutex, const char* function, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: %s called without holding %s\n", file, line, function, mutex);
  std::fflush(stderr);
  std::abort();
}

}  // namespace base::detail
