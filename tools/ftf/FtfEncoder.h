#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Turns a TrueType font with quadratic outlines into a compact (FTF) font. Every contour
// becomes an outline record of one anchor (its first point) and its points as offsets around
// it; a contour shape that several glyphs share (the same points up to a shift) is stored
// once, as a glyph of its own, and placed by derived records.
class FtfEncoder {
 public:
  struct Options {
    std::vector<uint32_t> characters;  // characters to keep
    std::string familyName;            // the compact font's own name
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

  // Answers an empty string on success, else what went wrong.
  static std::string encode(const std::string& sourcePath,
                            const Options& options,
                            std::vector<uint8_t>* out,
                            Stats* stats);
  // Compares every kept character's outline in the compact font with the source's.
  static std::string check(const std::string& sourcePath,
                           const std::string& compactPath,
                           const std::vector<uint32_t>& characters);
  // ASCII printable characters and the GB2312 character set.
  static std::vector<uint32_t> gb2312AndAscii();
};
