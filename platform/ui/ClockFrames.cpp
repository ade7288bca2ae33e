/*
 * Holds a fixed frame interval for clock-paced display links.
 */
#include "platform/ui/ClockFrames.h"

#include <cmath>

namespace ui {

ClockFrames::ClockFrames(double interval)
    : interval_(std::isfinite(interval) && interval > 0 ? interval : kDefaultFrameInterval) {}

}  // namespace ui
