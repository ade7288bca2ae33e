#pragma once

#include <cstddef>

namespace base {

// The allocator's side of memory.
class Memory {
 public:
  // A freed block of at least this size is worth handing back to the system at once.
  static constexpr size_t kLargeBlockBytes = size_t{1} << 20;

  // Hands the free memory the allocator keeps (in every thread's arena) back to the system.
  // The allocator keeps what large blocks leave for its next ones, so that after a reply of
  // megabytes the process would stay that much larger for good. Costs a walk of the arenas:
  // for after freeing something large, not for every free.
  static void returnFreeMemory();

  // Sets the allocator up for a process whose many threads each handle a large block now and
  // then (a reply, a picture): a few arenas shared by all threads instead of one for nearly
  // every thread, each keeping what its thread freed; and blocks from kMmapBlockBytes up taken
  // from the system and given back when freed, at a fixed size instead of one that grows with
  // the largest block freed so far. With one arena a thread, a run that reads several large
  // replies at once kept several times the memory it had in use. Call it first thing, before
  // other threads start.
  static constexpr int kArenas = 2;
  static constexpr size_t kMmapBlockBytes = size_t{128} << 10;
  static void keepFewFreeBlocks();
};

}  // namespace base
