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
};

}  // namespace base
