#include "platform/base/ProcessEnd.h"

#include <unistd.h>

#include <cstdio>

#include "platform/base/FileUtil.h"
#include "platform/base/UserDefaults.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace base {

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

}  // namespace base
