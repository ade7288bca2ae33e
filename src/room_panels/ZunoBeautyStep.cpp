/*
 * Converts between stored beauty levels, slider positions and the three steps, and applies a step
 * to the broadcast and the settings.
 */
#include "room_panels/ZunoBeautyStep.h"

#include <algorithm>
#include <cmath>

#include "broadcast/ZunoLiveCore.h"
#include "model/ZunoLiveConfig.h"

int ZunoBeautyStep::stepForStored(double stored) {
  if (stored == 0.0)
    return 0;
  // The comparison is exact: a stored 0.3 reads as step 2.
  if (stored == 0.5)
    return 1;
  return 2;
}

int ZunoBeautyStep::stepForSliderValue(double value) {
  if (!std::isfinite(value))
    return 0;
  // Halves round up: 1.49 gives 1, 1.5 gives 2, and −0.7 gives −1, which is clamped to 0.
  return std::clamp(static_cast<int>(std::floor(value + 0.5)), 0, kMaxStep);
}

double ZunoBeautyStep::levelForStep(int step) {
  switch (step) {
    case 0:
      return 0.0;
    case 1:
      return 0.5;
    default:
      return 1.0;
  }
}

void ZunoBeautyStep::apply(int step, const std::shared_ptr<ZunoLiveCore>& core) {
  const double level = levelForStep(step);
  if (core)
    core->applyBeauty(level);
  ZunoLiveConfig::sharedConfig().setBeautyNum(level);
}

int ZunoBeautyStep::storedStep() {
  return stepForStored(ZunoLiveConfig::sharedConfig().beautyNum());
}
