#pragma once

#include <cstddef>

namespace soak {

// The process's resident memory in bytes (0 when it cannot be read).
size_t residentBytes();

}  // namespace soak
