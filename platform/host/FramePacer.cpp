#include "platform/host/FramePacer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace host {

FramePacer::FramePacer(double frameInterval)
    : frameInterval_(frameInterval > 0 ? frameInterval : kDefaultFrameInterval),
      lastPresent_(-std::numeric_limits<double>::infinity()) {}

FramePacer::Step FramePacer::next(double now,
                                  double nextDeadline,
                                  bool needsDisplay,
                                  double longest) const {
  double wake = nextDeadline;
  if (needsDisplay) {
    const double slot = lastPresent_ + frameInterval_;
    if (now >= slot)
      return {true, 0};
    wake = std::min(wake, slot);
  }
  const double sleep = wake - now;
  // A deadline nobody could compute (NaN) sleeps the longest rather than spinning.
  if (std::isnan(sleep))
    return {false, longest};
  return {false, std::clamp(sleep, 0.0, longest)};
}

}  // namespace host
