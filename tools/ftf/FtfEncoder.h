#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "uikit/FtfFace.h"

// Turns a TrueType font with quadratic outlines into a compact (FTF) font. Every contour
// becomes an outline record of one anchor (its first point) and its points as offsets around
// it; a contour shape that several glyphs share (the same points up to a shift) is stored
// once, as a glyph of its own, and placed by derived records.
class FtfEncoder {
 public:
  struct Options {
    std::vector<uint32_t> characters;  // characters to keep
    std::string familyName;            // the compact font's own name
    std::string secondSourcePath;      // gives the characters the source lacks (may be empty)
    uint32_t minSharedPoints = 3;      // smaller contours are not worth a derived record
  };
  struct Stats {
    size_t characters = 0;
    size_t glyphs = 0;
    size_t components = 0;
    size_t derivedRecords = 0;
    size_t outlineRecords = 0;
    size_t bytes = 0;
  };

  // Answers an empty string on success, else what went wrong. `expectations` receives, per
  // kept character, the unscaled outline the compact font must decode to.
  static std::string encode(const std::string& sourcePath,
                            const Options& options,
                            std::vector<uint8_t>* out,
                            Stats* stats,
                            std::map<uint32_t, FtfOutline>* expectations);
  // Decodes every expected character from the compact font and compares it.
  static std::string check(const std::string& compactPath,
                           const std::map<uint32_t, FtfOutline>& expectations);
  // ASCII printable characters and the GB2312 character set.
  static std::vector<uint32_t> gb2312AndAscii();
};
