#include "music/ZunoMusicModel.h"

#include <cmath>
#include <cstdio>

std::string ZunoMusicModel::lengthText(std::optional<double> seconds) {
  // Beyond this a duration is a broken header, not a song.
  constexpr double kLongest = 1e9;
  if (!seconds || !std::isfinite(*seconds) || *seconds < 0 || *seconds > kLongest)
    return "0:00";
  const auto whole = static_cast<long>(*seconds);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%ld:%02ld", whole / 60, whole % 60);
  return buffer;
}
