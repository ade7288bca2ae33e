#pragma once

#include <memory>

#include "platform/ui/View.h"

// The shake with which tip labels and the captcha card answer wrong input: the view's position
// goes from 6 points right to 6 points left and back, 0.06 s each way, three times (0.36 s in
// all). Only what is shown moves; the view's own centre never changes.
class ZunoSnake {
 public:
  static constexpr double kOffset = 6;
  static constexpr double kLegDuration = 0.06;
  static constexpr int kRuns = 3;

  static void snake(ui::View& view);
};
