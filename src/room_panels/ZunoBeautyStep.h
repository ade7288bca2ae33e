#pragma once

#include <cstdint>
#include <memory>

class ZunoLiveCore;

// The three steps of the camera's beauty filter that the beauty panels offer: 0 off, 1 on at
// level 0.5, 2 on at level 1.0. A step is applied to the broadcast at once, through its facade,
// and stored as `beautyNum` in the settings, from which the panels take their starting step and
// the rooms re-apply the filter after the stream connects. Main thread only.
class ZunoBeautyStep {
 public:
  static constexpr int kMaxStep = 2;

  // The step of a stored `beautyNum`: 0.0 gives 0, exactly 0.5 gives 1, anything else 2.
  static int stepForStored(double stored);
  // The step nearest a slider value, halves going up, kept within 0...2.
  static int stepForSliderValue(double value);
  // The filter level (and stored value) of a step.
  static double levelForStep(int step);
  // Switches the filter through `core` (on/off first, then the level) and stores it. Without a
  // broadcast (no core) the step is only stored.
  static void apply(int step, const std::shared_ptr<ZunoLiveCore>& core);
  // The step the settings hold now.
  static int storedStep();
};
