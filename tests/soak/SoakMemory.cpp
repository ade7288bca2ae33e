/*
 * Reads the process's resident memory from /proc/self/statm and converts its page count to bytes.
 */
#include "SoakMemory.h"

#include <unistd.h>

#include <fstream>

namespace soak {

size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t total = 0, resident = 0;
  // The first field is the total program size, which is skipped; the second is the resident size
  // in pages.
  if (!(statm >> total >> resident))
    return 0;
  // For example, 2,000 resident pages of 4,096 bytes give 8,192,000 bytes.
  return resident * size_t(sysconf(_SC_PAGESIZE));
}

}  // namespace soak
