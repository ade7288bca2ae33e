#pragma once

#include <cstdint>
#include <string>

// Duration texts of the player labels.
class ZunoStringMisc {
 public:
  // "--:--" below 0; "m:ss" below an hour; "mm:ss" with total minutes from an hour on, capped
  // at 5999:59. `style` is not used.
  static std::string stringWithTimeInterval(double seconds, int64_t style);
};
