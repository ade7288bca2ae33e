#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ui {

// Whole notches out of a wheel's turns, for a view that moves by whole rows or steps. A desktop
// wheel's notch arrives as 1 (or -1); a smooth wheel sends fractions of one, which add up here
// until they make a whole notch, so that none of them is lost and none moves the view on its own.
class WheelNotches {
 public:
  // The whole notches `delta` completes (positive: away from the user); what is left over waits
  // for the next turn. A turn back first takes back what waits.
  int64_t take(double delta) {
    if (!std::isfinite(delta))
      return 0;
    carried_ += std::clamp(delta, -kMostNotches, kMostNotches);
    const double whole = std::trunc(carried_);
    carried_ -= whole;
    return static_cast<int64_t>(whole);
  }
  // A drag or a new selection starts the wheel afresh.
  void reset() { carried_ = 0; }

 private:
  // More than any list or slider has rows or steps, and far from the end of an int64_t.
  static constexpr double kMostNotches = 1e9;
  double carried_ = 0;
};

}  // namespace ui
