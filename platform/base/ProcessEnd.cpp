#include "platform/base/ProcessEnd.h"

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "platform/base/FileUtil.h"
#include "platform/base/UserDefaults.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace base {

namespace {

// Read by a signal's handler: nothing there may take a lock.
std::atomic<const char*> gImmediateEndWords{nullptr};
// The thread ending the process at once (0: none yet).
std::atomic<pid_t> gEndingAtOnce{0};
static_assert(std::atomic<const char*>::is_always_lock_free &&
                  std::atomic<pid_t>::is_always_lock_free,
              "touched from a signal handler");

}  // namespace

void endProcess(int code) {
  UserDefaults::synchronizeAll();
  // A file another thread is writing now would be left as its temporary half.
  FileUtil::abandonAtomicWrites();
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();
#endif
  std::fflush(nullptr);
  // _exit, not _Exit: the sanitizers see this one and end with their verdict.
  ::_exit(code);
}

void setImmediateEndWords(const char* words) {
  gImmediateEndWords.store(words);
}

void endProcessAtOnce(int code) {
  const pid_t self = ::gettid();
  pid_t first = 0;
  if (!gEndingAtOnce.compare_exchange_strong(first, self)) {
    // The end under way on this very thread was interrupted by another signal's handler, which
    // cannot wait for it.
    if (first == self)
      ::_exit(code);
    for (;;)
      ::pause();
  }
  FileUtil::abandonAtomicWrites();
  // Said last, so that nothing the process wrote before comes after them.
  if (const char* words = gImmediateEndWords.load()) {
    FileUtil::writeAll(STDOUT_FILENO, words);
    FileUtil::writeAll(STDOUT_FILENO, "\n");
  }
  ::_exit(code);
}

}  // namespace base
