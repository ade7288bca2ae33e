#pragma once

#include <string>
#include <string_view>

// Emoji removal for texts typed by users.
class ZunoStringEmoji {
 public:
  // The text without private-use characters (U+E000...U+F8FF) and pictographs of
  // U+1F300...U+1F6FF.
  static std::string stringByRemoveEmoji(std::string_view text);
  // Creates <Library>/<bundle identifier>, intermediate folders included; failures are
  // ignored. The start-up code calls it once, where the phone ran it while loading classes.
  static void prepareLibraryFolder();
};
