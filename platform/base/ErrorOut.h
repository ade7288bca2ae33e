#pragma once

#include <string>
#include <utility>

namespace base {

// For the functions that report why they failed through an optional `std::string* error`:
// fills it in when the caller asked for it.
inline void setError(std::string* error, std::string message) {
  if (error)
    *error = std::move(message);
}

}  // namespace base
