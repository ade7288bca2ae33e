#pragma once

#include <cstdint>
#include <string>

// The figures of one broadcast's end, as the room makes them and the end panel shows them. The
// room delivers them twice: first with `fans` and `rcost` 0 as soon as the broadcast ends, then
// with the gains once the site has answered. They travel typed from the room through the live
// container and the navigator to the prepare screen and its panel.
struct ZunoEndFigures {
  // The elapsed live time as the status bar shows it (empty when the room has no status bar).
  std::string time;
  // The peak viewer count as count text.
  std::string viewer;
  // Followers and points gained during the broadcast (0 when the start is unknown).
  int64_t fans = 0;
  int64_t rcost = 0;

  bool operator==(const ZunoEndFigures&) const = default;
};
