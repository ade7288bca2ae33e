#pragma once

#include <optional>
#include <string>

// One row of the music panel's list.
class ZunoMusicModel {
 public:
  std::string musicName;
  std::string musicLength;  // "m:ss"
  bool isPlaying = false;

  // A duration cut to whole seconds as minutes, a colon and two-digit seconds (187.6 s gives
  // "3:07"); "0:00" when it is missing, negative or not finite.
  static std::string lengthText(std::optional<double> seconds);
};
