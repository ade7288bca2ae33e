#include "platform/host/FramePacer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace host {

FramePacer::FramePacer(double frameInterval)
    : frameInterval_(frameInterval > 0 ? frameInterval : kDefaultFrameInterval),
      lastPresent_(-std::numeric_limits<double>::infinity()),
      lastPicture_(-std::numeric_limits<double>::infinity()) {}

FramePacer::Step FramePacer::next(double now,
                                  double nextDeadline,
                                  const Wants& wants,
                                  double longest) const {
  double wake = nextDeadline;
  if (wants.display || wants.ticking) {
    // Pictures still come when the last one went out less than two frames ago.
    const bool picturesCome = now < lastPicture_ + 2 * frameInterval_;
    const double gap = wants.picture || !picturesCome ? frameInterval_ : 1.5 * frameInterval_;
    const double slot = lastPresent_ + gap;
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
