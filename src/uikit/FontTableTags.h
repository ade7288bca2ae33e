#pragma once

#include <cstdint>

// The four-letter names of the font tables that both the glyph-outline reader and the
// TrueType writer look up, packed as a font file stores them (first letter highest).
constexpr uint32_t fontTableTag(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8 | static_cast<uint8_t>(d);
}

inline constexpr uint32_t kTagFtfg = fontTableTag('F', 'T', 'F', 'G');
inline constexpr uint32_t kTagFtfh = fontTableTag('F', 'T', 'F', 'H');
inline constexpr uint32_t kTagGlyf = fontTableTag('g', 'l', 'y', 'f');
inline constexpr uint32_t kTagLoca = fontTableTag('l', 'o', 'c', 'a');
inline constexpr uint32_t kTagHead = fontTableTag('h', 'e', 'a', 'd');
inline constexpr uint32_t kTagHhea = fontTableTag('h', 'h', 'e', 'a');
inline constexpr uint32_t kTagHmtx = fontTableTag('h', 'm', 't', 'x');
inline constexpr uint32_t kTagCmap = fontTableTag('c', 'm', 'a', 'p');
