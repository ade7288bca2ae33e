#pragma once

#include <string>

// How the comment display panels show and write the overlay's settings: size and opacity as
// they are, the speed as 7.5 / seconds on screen (so 100 % is 7.5 s and a higher percentage is a
// faster comment), every slider value labelled as a whole percentage.
class ZunoDanmuSettingValues {
 public:
  static constexpr double kSpeedFactor = 7.5;

  // The speed slider's value for a stored `danmakuSpeed` (seconds on screen). A stored value of
  // 0, below 0 or not finite has no meaning: it shows 1.0 (100 %), and nothing is written until
  // the slider moves. (7.5 divided by it would read "inf%", "nan%" or a negative percentage,
  // with the thumb at an end.)
  static double speedSliderValue(double storedSeconds);
  // The seconds on screen that a speed slider value stores.
  static double storedSpeed(double sliderValue);
  // "%.0f%%" of value × 100: 1.0 reads "100%", 0.804 reads "80%".
  static std::string percentText(double value);
};
