#pragma once

#include <string>
#include <vector>

// The image names of the room's tool bar, option fan and status bar, and the titles of the end
// panel's figures. Each call builds a fresh list; views look entries up by position (the tool
// bar's button at position i has the tag 109 + i, the option fan's 149 + i). The two tool-bar
// lists choose their last entry from the main screen's bounds at the time of the call, not from
// the broadcast's orientation.
class ZunoLiveViewDefaults {
 public:
  static std::vector<std::string> toolBarImageNormalType();
  static std::vector<std::string> toolBarImageSelectType();
  static std::vector<std::string> moreOptionImageNormalType();
  static std::vector<std::string> moreOptionImageSelectType();
  static std::vector<std::string> liveStateBarImageType();
  static std::vector<std::string> liveEndBarType();
};
