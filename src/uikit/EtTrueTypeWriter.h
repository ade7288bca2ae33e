#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

class EtFace;

struct EtTableRecord {
  uint32_t tag = 0;
  uint32_t checkSum = 0;
  uint32_t offset = 0;
  uint32_t length = 0;
};

// A font's table directory in host order, without the compact tables, sorted by tag.
struct EtTableDirectory {
  uint32_t sfntVersion = 0;
  uint16_t numTables = 0;
  uint16_t searchRange = 0;
  uint16_t entrySelector = 0;
  uint16_t rangeShift = 0;
  std::vector<EtTableRecord> records;

  const EtTableRecord* find(uint32_t tag) const;
};

// One outline as the simple-glyph serialisers take it.
struct EtSimpleOutline {
  int16_t contourCount = 0;
  const int16_t* box = nullptr;  // xMin, yMin, xMax, yMax
  int16_t pointCount = 0;
  const int16_t* points = nullptr;  // x, y pairs in font units
  const uint8_t* tags = nullptr;    // non-zero: on the curve
  const uint16_t* contourEnds = nullptr;
};

// Reads the directory through the face's stream; every record must lie inside the file.
int et_read_table_directory(const EtFace* face, EtTableDirectory* out);

// Serialises a TrueType simple glyph with one-byte (fonts of at most 256 units per em) or
// two-byte coordinates. With a null `out` it only counts. Answers the length in bytes.
size_t et_write_simple_glyph_byte(uint8_t* out, const EtSimpleOutline& outline);
size_t et_write_simple_glyph_word(uint8_t* out, const EtSimpleOutline& outline);

// Writes the compact face `compact` as an ordinary TrueType font into `out` (open for reading
// and writing). Glyphs reached by the kept characters (`codes`, or U+0020 to U+FFFE when null)
// are converted, or copied from `old` when that face is given and the flags ask for it; every
// other glyph is left empty.
int et_write_ttf(const EtFace* compact,
                 const EtFace* old,
                 const uint16_t* codes,
                 size_t count,
                 int flags,
                 std::FILE* out);

// The TrueType checksum of `length` bytes (a multiple of 4 or padded with zeros).
uint32_t et_table_checksum(const uint8_t* data, size_t length);
