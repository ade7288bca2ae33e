#pragma once

#include <optional>
#include <string>

// The one-time conversion of the app's compact font into a TrueType file, with its check.
class ETConverter {
 public:
  // Converts `ftfFile` into `ttfFile`, keeping the characters of `specifiedUnicodes` (UTF-16
  // units, each one character code) or, without it, every character from U+0020 to U+FFFE.
  // Answers true when the converted file then opens (and, with the compare flag, matches).
  static bool ttfFromFTF(const std::optional<std::string>& ftfFile,
                         const std::optional<std::string>& ttfFile,
                         const std::optional<std::u16string>& specifiedUnicodes,
                         int flags);
};
