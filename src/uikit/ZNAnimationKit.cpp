/*
 * Sets the signs of a pair of slide offsets for a direction code while keeping their magnitudes,
 * writing the results back through the pointers.
 */
#include "uikit/ZNAnimationKit.h"

#include <cmath>

void ZNAnimationKit::applyDirectionOfAnimation(int32_t direction,
                                               double* moveInFromXOffset,
                                               double* moveOutToXOffset) {
  // A null argument is pointed at a local scratch value, so the switch writes through both
  // pointers without checks and the other offset still gets its sign.
  double scratchIn = 0, scratchOut = 0;
  double* in = moveInFromXOffset ? moveInFromXOffset : &scratchIn;
  double* out = moveOutToXOffset ? moveOutToXOffset : &scratchOut;
  // Magnitudes are read before any write, so in = -5, out = 3 with direction 1 becomes in = 5, out
  // = 3.
  const double a = std::fabs(*in), b = std::fabs(*out);
  switch (direction) {
    case 1:
      *in = a;
      *out = b;
      break;
    case 2:
      *in = -a;
      *out = b;
      break;
    case 3:
      *in = -a;
      *out = -b;
      break;
    default:
      *in = a;
      *out = -b;
  }
}
