#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Assembles a compact (FTF) font file: an sfnt with the usual TrueType tables, an empty "glyf"
// and the compact header "FTFH" and glyph programs "FTFG". Used by the encoder and by tests
// that need hand-made compact glyphs.
class FtfFontBuilder {
 public:
  struct Header {
    uint32_t version = 0x00010000;
    uint32_t glyphCount = 0;  // 0: the number of glyphs given
    uint16_t gridSize = 256;
    uint8_t gridShift = 8;
    uint8_t widths = 0x22;  // high nibble: matrix and weight values; low: offsets and points
    int16_t originX = 0;
    int16_t originY = 0;
    uint8_t firstSize = 8;
    uint8_t lastSize = 8;
    std::vector<uint8_t> roundingModes = {0};
    uint32_t rangeCount = 0;
    uint32_t rangeStart = 0;
    std::vector<uint8_t> thresholds;

    std::vector<uint8_t> bytes() const;
  };

  uint16_t unitsPerEm = 256;
  int16_t ascender = 224;
  int16_t descender = -32;
  int16_t lineGap = 0;
  Header header;
  // Replaces the header's bytes when not empty (for malformed headers).
  std::vector<uint8_t> rawHeader;
  std::vector<std::vector<uint8_t>> glyphs;  // one glyph program per glyph
  std::vector<uint16_t> advances;            // per glyph; missing ones are 0
  std::vector<int16_t> leftBearings;
  std::map<uint32_t, uint16_t> characters;   // character code (BMP) to glyph
  std::map<uint16_t, std::u16string> names;  // name table records (Windows, US English)
  // Tables copied as they are, in place of the ones built here.
  std::map<uint32_t, std::vector<uint8_t>> tables;
  bool shortLoca = false;
  bool withGlyfTable = true;
  uint16_t glyphDataFormat = 0x4654;

  std::vector<uint8_t> build() const;

  static uint32_t tag(const char name[5]);
  static uint32_t checksum(const std::vector<uint8_t>& bytes);

  // Record helpers, big-endian.
  static void put8(std::vector<uint8_t>& out, uint32_t v);
  static void put16(std::vector<uint8_t>& out, uint32_t v);
  static void put32(std::vector<uint8_t>& out, uint32_t v);
  // A signed value of the width that the header's nibble gives (1 byte, else 2).
  static void putValue(std::vector<uint8_t>& out, uint32_t width, int32_t v);

 private:
  std::vector<uint8_t> cmapTable() const;
  std::vector<uint8_t> nameTable() const;
};
