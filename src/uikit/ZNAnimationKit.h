#pragma once

#include <cstdint>

// The direction rule of slide offsets: writes the signed move-in and move-out x offsets for a
// direction (1: +in +out, 2: -in +out, 3: -in -out, any other: +in -out) from their absolute
// values. A null pointer is left alone.
class ZNAnimationKit {
 public:
  static void applyDirectionOfAnimation(int32_t direction,
                                        double* moveInFromXOffset,
                                        double* moveOutToXOffset);
};
