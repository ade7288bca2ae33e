/*
 * Hands these requests to glibc's malloc_trim and mallopt; with another C library both calls do
 * nothing.
 */
#include "platform/base/Memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace base {

void Memory::returnFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void Memory::keepFewFreeBlocks() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, kArenas);
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMmapBlockBytes));
#endif
}

}  // namespace base
