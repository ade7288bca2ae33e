#pragma once

#include <cstdint>
#include <string>

#include "platform/base/Value.h"

// The figures of one broadcast's end. The room delivers them twice: first with "fans" and
// "rcost" 0 as soon as the broadcast ends, then with the gains once the site has answered.
struct ZunoEndFigures {
  // The elapsed live time as the status bar shows it (empty when the room has no status bar).
  std::string time;
  // The peak viewer count as count text.
  std::string viewer;
  // Followers and points gained during the broadcast (0 when the start is unknown).
  int64_t fans = 0;
  int64_t rcost = 0;

  // The dictionary the container hands on: "time", "viewer", "fans", "rcost".
  base::Value toValue() const;
};
