/*
 * Serialises the builder's fields into sfnt tables. Each table is kept in a map keyed by its tag,
 * so the directory comes out sorted by tag. Entries in `tables` replace built tables with the same
 * tag or add new ones. build() then writes the directory with checksums and offsets, appends each
 * table padded to four bytes, and patches head's checkSumAdjustment last, over the finished file.
 * FTFH comes from Header::bytes() unless rawHeader is set.
 */
#include "FtfFontBuilder.h"

#include <algorithm>

namespace {

// Overwrites two bytes already present, for fields known only after later bytes are written; `at +
// 1` must be inside `out`.
void set16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v >> 8);
  out[at + 1] = static_cast<uint8_t>(v);
}
void set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  set16(out, at, v >> 16);
  set16(out, at + 2, v & 0xFFFF);
}

// The binary-search fields of a table directory or a format 4 character map: searchRange,
// entrySelector and rangeShift for `count` entries of `unit` bytes.
void putSearchFields(std::vector<uint8_t>& out, size_t count, uint32_t unit) {
  // power ends as the largest power of two not above count; for 5 directory entries of 16 bytes
  // this writes searchRange 64, entrySelector 2, rangeShift 80 - 64 = 16.
  uint32_t power = 1, log2 = 0;
  while (power * 2 <= count) {
    power *= 2;
    ++log2;
  }
  FtfFontBuilder::put16(out, power * unit);
  FtfFontBuilder::put16(out, log2);
  FtfFontBuilder::put16(out, static_cast<uint32_t>(count * unit - power * unit));
}

}  // namespace

// Packs the first four characters big-endian; casting through uint8_t keeps a signed char from
// sign-extending into the higher bytes.
uint32_t FtfFontBuilder::tag(const char name[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(name[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[2])) << 8 | static_cast<uint8_t>(name[3]);
}

// Sums big-endian 32-bit words, wrapping modulo 2^32; a short last word counts as zero-padded, so
// {1,2,3,4,5} sums 0x01020304 + 0x05000000.
uint32_t FtfFontBuilder::checksum(const std::vector<uint8_t>& bytes) {
  uint32_t sum = 0;
  for (size_t i = 0; i < bytes.size(); ++i)
    sum += static_cast<uint32_t>(bytes[i]) << (8 * (3 - i % 4));
  return sum;
}

void FtfFontBuilder::put8(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
}
void FtfFontBuilder::put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}
void FtfFontBuilder::put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v >> 16);
  put16(out, v & 0xFFFF);
}
// The value is truncated in two's complement, so -3 at width 1 writes 0xFD and at width 2 writes
// 0xFFFD.
void FtfFontBuilder::putValue(std::vector<uint8_t>& out, uint32_t width, int32_t v) {
  if (width == 1) {
    put8(out, static_cast<uint32_t>(v) & 0xFF);
  } else {
    put16(out, static_cast<uint32_t>(v) & 0xFFFF);
  }
}

// Fields go out in declaration order with the signed origins as two's complement; roundingModes
// and thresholds are copied raw with no count before them.
std::vector<uint8_t> FtfFontBuilder::Header::bytes() const {
  std::vector<uint8_t> out;
  put32(out, version);
  put32(out, glyphCount);
  put16(out, gridSize);
  put8(out, gridShift);
  put8(out, widths);
  put16(out, static_cast<uint16_t>(originX));
  put16(out, static_cast<uint16_t>(originY));
  put8(out, firstSize);
  put8(out, lastSize);
  out.insert(out.end(), roundingModes.begin(), roundingModes.end());
  put32(out, rangeCount);
  if (rangeCount != 0) {
    put32(out, rangeStart);
    out.insert(out.end(), thresholds.begin(), thresholds.end());
  }
  return out;
}

std::vector<uint8_t> FtfFontBuilder::cmapTable() const {
  // One format 4 subtable of runs of consecutive codes, each through the glyph id array.
  struct Segment {
    uint32_t start, end;
  };
  std::vector<Segment> segments;
  // characters is ordered, so codes arrive ascending and consecutive ones extend the last segment:
  // codes 65, 66, 67, 70 give [65,67] and [70,70].
  for (const auto& [code, glyph] : characters) {
    if (code > 0xFFFE)
      continue;
    if (!segments.empty() && segments.back().end + 1 == code) {
      segments.back().end = code;
    } else {
      segments.push_back({code, code});
    }
  }
  // Format 4 must end with a 0xFFFF segment; its idDelta of 1 with idRangeOffset 0 maps it to
  // (0xFFFF + 1) & 0xFFFF = glyph 0.
  segments.push_back({0xFFFF, 0xFFFF});
  const size_t count = segments.size();
  std::vector<uint8_t> sub;
  put16(sub, 4);
  put16(sub, 0);  // length, set below
  put16(sub, 0);
  // segCountX2.
  put16(sub, static_cast<uint32_t>(count * 2));
  putSearchFields(sub, count, 2);
  for (const auto& s : segments)
    put16(sub, s.end);
  // reservedPad between the endCode and startCode arrays.
  put16(sub, 0);
  for (const auto& s : segments)
    put16(sub, s.start);
  for (size_t i = 0; i < count; ++i)
    put16(sub, i + 1 == count ? 1 : 0);  // idDelta
  std::vector<uint8_t> glyphIds;
  size_t arrayIndex = 0;
  for (size_t i = 0; i < count; ++i) {
    if (i + 1 == count) {
      put16(sub, 0);
      continue;
    }
    // idRangeOffset: from this word to the segment's first glyph id.
    put16(sub, static_cast<uint32_t>(2 * (count - i) + 2 * arrayIndex));
    for (uint32_t code = segments[i].start; code <= segments[i].end; ++code) {
      put16(glyphIds, characters.at(code));
      ++arrayIndex;
    }
  }
  sub.insert(sub.end(), glyphIds.begin(), glyphIds.end());
  // The length is only known now and is clamped because the field holds 16 bits.
  set16(sub, 2, static_cast<uint32_t>(std::min<size_t>(sub.size(), 0xFFFF)));
  std::vector<uint8_t> out;
  // cmap header (version 0, one encoding record) and the record for platform 3, encoding 1,
  // pointing past these 12 bytes.
  put16(out, 0);
  put16(out, 1);
  put16(out, 3);
  put16(out, 1);
  put32(out, 12);
  out.insert(out.end(), sub.begin(), sub.end());
  return out;
}

std::vector<uint8_t> FtfFontBuilder::nameTable() const {
  std::vector<uint8_t> records, strings;
  // Records ascend by name id because names is a map; the length is UTF-16 units times two and the
  // offset is relative to the string storage.
  for (const auto& [id, text] : names) {
    put16(records, 3);
    put16(records, 1);
    put16(records, 0x409);
    put16(records, id);
    put16(records, static_cast<uint32_t>(text.size() * 2));
    put16(records, static_cast<uint32_t>(strings.size()));
    for (char16_t unit : text)
      put16(strings, unit);
  }
  std::vector<uint8_t> out;
  put16(out, 0);
  put16(out, static_cast<uint32_t>(names.size()));
  // String storage starts after the 6-byte header and 12 bytes per record.
  put16(out, static_cast<uint32_t>(6 + records.size()));
  out.insert(out.end(), records.begin(), records.end());
  out.insert(out.end(), strings.begin(), strings.end());
  return out;
}

std::vector<uint8_t> FtfFontBuilder::build() const {
  // At least one glyph is described, so with no glyphs given, hmtx and loca still hold one empty
  // glyph.
  const size_t numGlyphs = std::max<size_t>(glyphs.size(), 1);
  std::map<uint32_t, std::vector<uint8_t>> out;

  std::vector<uint8_t> head;
  put32(head, 0x00010000);
  put32(head, 0x00010000);
  put32(head, 0);  // checkSumAdjustment, set at the end
  put32(head, 0x5F0F3CF5);
  put16(head, 0x000B);
  put16(head, unitsPerEm);
  for (int i = 0; i < 4; ++i)
    put32(head, 0);  // created, modified
  put16(head, 0);
  put16(head, static_cast<uint16_t>(descender));
  put16(head, unitsPerEm);
  put16(head, static_cast<uint16_t>(ascender));
  put16(head, 0);
  put16(head, 8);
  put16(head, 2);
  // indexToLocFormat: 0 stores halved offsets, 1 full offsets.
  put16(head, shortLoca ? 0 : 1);
  put16(head, glyphDataFormat);
  out[tag("head")] = head;

  uint16_t maxAdvance = 0;
  for (uint16_t a : advances)
    maxAdvance = std::max(maxAdvance, a);
  std::vector<uint8_t> hhea;
  put32(hhea, 0x00010000);
  put16(hhea, static_cast<uint16_t>(ascender));
  put16(hhea, static_cast<uint16_t>(descender));
  put16(hhea, static_cast<uint16_t>(lineGap));
  put16(hhea, maxAdvance);
  put16(hhea, 0);
  put16(hhea, 0);
  put16(hhea, maxAdvance);
  put16(hhea, 1);
  put16(hhea, 0);
  put16(hhea, 0);
  for (int i = 0; i < 4; ++i)
    put16(hhea, 0);
  put16(hhea, 0);
  put16(hhea, static_cast<uint32_t>(numGlyphs));
  out[tag("hhea")] = hhea;

  std::vector<uint8_t> maxp;
  put32(maxp, 0x00010000);
  put16(maxp, static_cast<uint32_t>(numGlyphs));
  put16(maxp, 2048);  // maxPoints
  put16(maxp, 256);   // maxContours
  put16(maxp, 0);
  put16(maxp, 0);
  put16(maxp, 2);  // maxZones
  put16(maxp, 0);
  put16(maxp, 64);  // maxStorage
  put16(maxp, 64);  // maxFunctionDefs
  put16(maxp, 0);
  put16(maxp, 256);  // maxStackElements
  put16(maxp, 0);
  put16(maxp, 0);
  put16(maxp, 0);
  out[tag("maxp")] = maxp;

  std::vector<uint8_t> hmtx;
  for (size_t i = 0; i < numGlyphs; ++i) {
    put16(hmtx, i < advances.size() ? advances[i] : 0);
    put16(hmtx, static_cast<uint16_t>(i < leftBearings.size() ? leftBearings[i] : 0));
  }
  out[tag("hmtx")] = hmtx;

  std::vector<uint8_t> glyphData, loca;
  // loca has numGlyphs + 1 entries; the last marks the end of the data. Short offsets are halved,
  // so each glyph is padded to even length: glyphs of 3 and 4 bytes give entries 0, 2, 4.
  for (size_t i = 0; i <= numGlyphs; ++i) {
    if (shortLoca) {
      put16(loca, static_cast<uint32_t>(glyphData.size() / 2));
    } else {
      put32(loca, static_cast<uint32_t>(glyphData.size()));
    }
    if (i < glyphs.size()) {
      glyphData.insert(glyphData.end(), glyphs[i].begin(), glyphs[i].end());
      if (shortLoca && glyphData.size() % 2)
        glyphData.push_back(0);
    }
  }
  out[tag("loca")] = loca;
  // glyf stays empty; the glyph programs live in FTFG.
  if (withGlyfTable)
    out[tag("glyf")] = {};
  out[tag("FTFG")] = glyphData;
  Header h = header;
  // A glyphCount of 0 takes the number of glyphs actually written.
  if (h.glyphCount == 0)
    h.glyphCount = static_cast<uint32_t>(numGlyphs);
  out[tag("FTFH")] = rawHeader.empty() ? h.bytes() : rawHeader;
  out[tag("cmap")] = cmapTable();
  out[tag("name")] = nameTable();
  std::vector<uint8_t> post;
  put32(post, 0x00030000);
  for (int i = 0; i < 7; ++i)
    put32(post, 0);
  out[tag("post")] = post;
  for (const auto& [t, bytes] : tables)
    out[t] = bytes;

  // The directory, then each table padded to four bytes.
  const size_t count = out.size();
  std::vector<uint8_t> file;
  put32(file, 0x00010000);
  put16(file, static_cast<uint32_t>(count));
  putSearchFields(file, count, 16);
  // The offset table takes 12 bytes, then each directory record takes 16.
  size_t offset = 12 + 16 * count;
  size_t headOffset = 0;
  std::vector<uint8_t> body;
  for (const auto& [t, bytes] : out) {
    std::vector<uint8_t> padded = bytes;
    // Rounds up to a multiple of four; the recorded length stays unpadded.
    padded.resize((padded.size() + 3) & ~size_t{3}, 0);
    put32(file, t);
    put32(file, checksum(padded));
    put32(file, static_cast<uint32_t>(offset + body.size()));
    put32(file, static_cast<uint32_t>(bytes.size()));
    if (t == tag("head"))
      headOffset = offset + body.size();
    body.insert(body.end(), padded.begin(), padded.end());
  }
  file.insert(file.end(), body.begin(), body.end());
  // Runs while checkSumAdjustment is still zero, so the file checksum and head's directory
  // checksum both exclude it. The size test skips a head replaced by one too short to hold the
  // field at offset 8.
  if (out.count(tag("head")) && out[tag("head")].size() >= 12)
    set32(file, headOffset + 8, 0xB1B0AFBA - checksum(file));
  return file;
}
