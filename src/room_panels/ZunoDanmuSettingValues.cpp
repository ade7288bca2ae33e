/*
 * Converts between stored speed seconds and speed slider values, and formats slider values as
 * whole percentages.
 */
#include "room_panels/ZunoDanmuSettingValues.h"

#include <cmath>
#include <cstdio>

double ZunoDanmuSettingValues::speedSliderValue(double storedSeconds) {
  if (!std::isfinite(storedSeconds) || storedSeconds <= 0)
    return 1.0;
  return kSpeedFactor / storedSeconds;
}

double ZunoDanmuSettingValues::storedSpeed(double sliderValue) {
  // A slider value of 1.5 stores 5 s; 0.5 stores 15 s.
  return kSpeedFactor / sliderValue;
}

std::string ZunoDanmuSettingValues::percentText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f%%", value * 100);
  return text;
}
