#pragma once

// BASE_DCHECK_ON_QUEUE(queue): the caller runs on `queue` (any Executor), checked as the
// main-thread checks are (SequenceChecker.h): on in every build that runs tests, off in release
// builds. For state a comment says is touched on one queue only.

#include "platform/base/Executor.h"
#include "platform/base/SequenceChecker.h"

#if defined(CASTNOVA_DCHECKS)
#define BASE_DCHECK_ON_QUEUE(queue)                                                       \
  do {                                                                                    \
    if (!(queue)->runsOnCurrentThread())                                                  \
      ::base::detail::sequenceCheckFailed("queue " #queue, __func__, __FILE__, __LINE__); \
  } while (0)
#else
#define BASE_DCHECK_ON_QUEUE(queue) \
  do {                              \
    (void)sizeof(queue);            \
  } while (0)
#endif
