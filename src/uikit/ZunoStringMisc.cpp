/*
 * Turns a number of seconds into clock text, dropping fractions of a second.
 */
#include "uikit/ZunoStringMisc.h"

#include <cstdio>

std::string ZunoStringMisc::stringWithTimeInterval(double seconds, int64_t style) {
  (void)style;
  // The negated test is also true for NaN, so NaN gets the dashes too.
  if (!(seconds >= 0))
    return "--:--";
  char buf[32];
  if (seconds < 3600) {
    const int t = static_cast<int>(seconds);
    std::snprintf(buf, sizeof buf, "%d:%02d", t / 60, t % 60);
    return buf;
  }
  // Example: 3725 seconds gives "62:05".
  const int t = seconds >= 359999 ? 359999 : static_cast<int>(seconds);
  std::snprintf(buf, sizeof buf, "%02d:%02d", t / 60, t % 60);
  return buf;
}
