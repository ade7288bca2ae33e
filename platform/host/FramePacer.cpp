#include "platform/host/FramePacer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace host {

FramePacer::FramePacer(double frameInterval)
    : frameInterval_(frameInterval > 0 ? frameInterval : kDefaultFrameInterval),
      lastPresent_(-std::numeric_limits<double>::infinity()),
      lastPicture_(-std::numeric_limits<double>::infinity()),
      pictureInterval_(frameInterval_) {}

void FramePacer::presented(double now, bool picture) {
  lastPresent_ = now;
  if (!picture)
    return;
  // The pictures' cadence as the last two show it, within reason for a camera.
  if (std::isfinite(lastPicture_))
    pictureInterval_ = std::clamp(now - lastPicture_, frameInterval_ / 2, 2 * frameInterval_);
  lastPicture_ = now;
}

FramePacer::Step FramePacer::next(double now,
                                  double nextDeadline,
                                  const Wants& wants,
                                  double longest) const {
  // Pictures still come when the last one went out less than two frames ago.
  const bool picturesCome = now < lastPicture_ + 2 * frameInterval_;
  double wake = nextDeadline;
  // Meanwhile timed work due before the next picture waits for it, which wakes the loop anyway
  // (up to a quarter of a frame late), and runs in its turn: what it changes shows at that
  // picture's frame, and a turn of the loop of its own between two pictures costs a wake-up.
  if (picturesCome && nextDeadline > now) {
    const double nextPicture = lastPicture_ + pictureInterval_ + frameInterval_ / 4;
    wake = std::max(nextDeadline, std::min(nextPicture, nextDeadline + 2 * frameInterval_));
  }
  if (wants.display || wants.ticking) {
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
