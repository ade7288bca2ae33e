/*
 * Writes a compact face out as an ordinary TrueType font in one pass over a seekable file. The
 * table directory comes from the compact face without its compact tables, with glyf and loca
 * added. A zeroed header goes out first, then every other table, copied with cmap, hmtx and head
 * adjusted. After that come a zeroed long loca and the glyf data, glyph by glyph, each converted
 * from the compact outline, copied from an older font or left empty by a per-glyph plan. Once
 * every offset, length and checksum is known, loca and the header are written over their
 * placeholders.
 */
#include "uikit/EtTrueTypeWriter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "uikit/EtErrors.h"
#include "uikit/EtFace.h"
#include "uikit/FontTableTags.h"

#include FT_TRUETYPE_TABLES_H

namespace {

// Bits 4 to 7 of the flags count the write buffer in these units.
constexpr size_t kWriteBufferUnit = 64 * 1024;

// Big-endian reads and writes, the order every sfnt field is stored in.
uint16_t be16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
uint32_t be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}
void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}
// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
size_t roundUp4(size_t v) {
  return (v + 3) & ~size_t{3};
}

// A tag of 0 makes FT_Load_Sfnt_Table address the whole font file, and a null buffer asks only for
// its length. A failure answers 0, so every non-empty readAt then fails.
uint64_t fileLength(FT_Face face) {
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(face, 0, 0, nullptr, &length) != 0)
    return 0;
  return length;
}

// Reads `length` bytes at `offset` of the face's file.
int readAt(FT_Face face, uint64_t offset, uint8_t* out, uint64_t length) {
  if (length == 0)
    return 0;
  // The range is checked in 64 bits, so offsets and lengths taken from the file cannot wrap past
  // its end.
  if (offset + length > fileLength(face))
    return kEtErrorRead;
  FT_ULong got = static_cast<FT_ULong>(length);
  if (FT_Error error = FT_Load_Sfnt_Table(face, 0, static_cast<FT_Long>(offset), out, &got))
    return error;
  return got == length ? 0 : kEtErrorRead;
}

// The TrueType checksum of a byte stream that arrives in pieces.
class ChecksumAccumulator {
 public:
  // `position_` remembers where in its 4-byte word the next byte goes, so pieces split anywhere
  // give the same sum as one stream. For example, bytes 01 02 03 04 05 sum to 0x01020304 +
  // 0x05000000, and the sum wraps modulo 2^32.
  void add(const uint8_t* data, size_t length) {
    for (size_t i = 0; i < length; ++i) {
      sum_ += static_cast<uint32_t>(data[i]) << (8 * (3 - position_));
      position_ = (position_ + 1) & 3;
    }
  }
  uint32_t sum() const { return sum_; }

 private:
  uint32_t sum_ = 0;
  uint32_t position_ = 0;
};

// Turns stdio failures into the module's error codes. The writer uses seek and tell to return to
// its placeholders.
class Output {
 public:
  explicit Output(std::FILE* file) : file_(file) {}
  int tell(uint64_t* position) {
    const long at = std::ftell(file_);
    if (at < 0)
      return kEtErrorSeek;
    *position = static_cast<uint64_t>(at);
    return 0;
  }
  int seek(uint64_t position) {
    return std::fseek(file_, static_cast<long>(position), SEEK_SET) == 0 ? 0 : kEtErrorSeek;
  }
  int write(const uint8_t* data, size_t length) {
    if (length == 0)
      return 0;
    return std::fwrite(data, 1, length, file_) == length ? 0 : kEtErrorWrite;
  }
  // Writes the zeros in chunks of at most 256 bytes from one static block.
  int zeros(size_t length) {
    static const uint8_t kZeros[256] = {};
    while (length > 0) {
      const size_t step = std::min(length, sizeof kZeros);
      if (int error = write(kZeros, step))
        return error;
      length -= step;
    }
    return 0;
  }

 private:
  std::FILE* file_;
};

// Reads the old font's loca as 4-byte entries and remembers where its glyf table lies. A font
// missing either table answers success with an empty array, which turns copying off.
int readLoca(const EtFace* face,
             const EtTableDirectory& dir,
             std::vector<uint32_t>* loca,
             uint32_t* glyfOffset,
             uint32_t* glyfLength) {
  const EtTableRecord* locaRecord = dir.find(kTagLoca);
  const EtTableRecord* glyfRecord = dir.find(kTagGlyf);
  if (!locaRecord || !glyfRecord)
    return 0;
  std::vector<uint8_t> bytes(locaRecord->length);
  if (int error = readAt(face->face(), locaRecord->offset, bytes.data(), bytes.size()))
    return error;
  loca->resize(bytes.size() / 4);
  for (size_t i = 0; i < loca->size(); ++i)
    (*loca)[i] = be32(&bytes[i * 4]);
  *glyfOffset = glyfRecord->offset;
  *glyfLength = glyfRecord->length;
  return 0;
}

// Adds one more encoding record for Macintosh Roman, when none is there, and keeps the
// Windows Unicode subtable's length right. `buffer` has room for 8 more bytes after `length`.
// Answers the number of bytes to write.
size_t patchCmap(std::vector<uint8_t>& buffer, size_t length, int flags) {
  // Without a new record, the written length is the table padded to 4 bytes. The padding is zero
  // because the caller's buffer starts zeroed.
  size_t written = roundUp4(length);
  if (length < 4)
    return written;
  uint16_t records = be16(&buffer[2]);
  // A header that claims more records than the table can hold is left as it is.
  if (4 + size_t{records} * 8 > length)
    return written;  // a directory the table cannot hold
  // With the flag set, 8 more bytes are counted even when a Mac record already exists; those bytes
  // are then zero padding.
  if (flags & kEtFlagMacRomanRecord) {
    written = roundUp4(length + 8);
    bool hasMac = false;
    for (size_t i = 0; i < records; ++i) {
      const uint8_t* r = &buffer[4 + i * 8];
      if (be16(r) == 1 && be16(r + 2) == 0)
        hasMac = true;
    }
    if (!hasMac && records < 0xFFFF) {
      // Shifts the records and all subtables 8 bytes on to make room for the new record at the
      // front, then adds 8 to every subtable offset. The new record points at the Windows Unicode
      // (3, 1) subtable, or at the first record's subtable when there is none.
      std::memmove(&buffer[12], &buffer[4], length - 4);
      // The first record's offset is read from its shifted place before the loop adds 8, so 8 is
      // added here.
      uint32_t unicodeOffset = records > 0 ? be32(&buffer[12 + 4]) + 8 : 0;
      for (size_t i = 0; i < records; ++i) {
        uint8_t* r = &buffer[12 + i * 8];
        put32(r + 4, be32(r + 4) + 8);
        if (be16(r) == 3 && be16(r + 2) == 1)
          unicodeOffset = be32(r + 4);
      }
      // Platform 1 with encoding 0 is Macintosh Roman.
      put16(&buffer[4], 1);
      put16(&buffer[6], 0);
      put32(&buffer[8], unicodeOffset);
      ++records;
      put16(&buffer[2], records);
      length += 8;
    }
  }
  // Finds the first (3, 1) record. Its subtable's length field is rewritten only when the subtable
  // is format 4 and that field equals the whole table's length. The new value runs from the end of
  // the directory to the end of the padded table; for example, length 86 with 2 records gives
  // written 88 and a field of 88 - 4 - 16 = 68.
  for (size_t i = 0; i < records; ++i) {
    const uint8_t* r = &buffer[4 + i * 8];
    if (be16(r) != 3 || be16(r + 2) != 1)
      continue;
    const uint64_t at = be32(r + 4);
    if (at + 4 <= length && be16(&buffer[at]) == 4 && be16(&buffer[at + 2]) == length) {
      const uint64_t size = written - 4 - 8 * uint64_t{records};
      if (size <= 0xFFFF)
        put16(&buffer[at + 2], static_cast<uint16_t>(size));
    }
    break;
  }
  return written;
}

// The first pass only measures. It counts 10 bytes of contour count and box, 2 per contour end, 2
// for the instruction length, one flag per point, and the first point's x and y (2 bytes in byte
// form, 4 in word form), then each non-zero delta. Flags are never run-compressed, so the measured
// length matches what is written.
template <bool kWord>
size_t writeSimpleGlyph(uint8_t* out, const EtSimpleOutline& o) {
  const int contours = std::max<int>(o.contourCount, 0);
  const int points = std::max<int>(o.pointCount, 0);
  size_t length = (kWord ? 16 : 14) + 2 * size_t(contours) + size_t(points);
  for (int i = 1; i < points; ++i) {
    // Deltas are taken in int16, so they wrap the same way in both passes.
    const int16_t dx = static_cast<int16_t>(o.points[2 * i] - o.points[2 * i - 2]);
    const int16_t dy = static_cast<int16_t>(o.points[2 * i + 1] - o.points[2 * i - 1]);
    length += (dx != 0 ? (kWord ? 2 : 1) : 0) + (dy != 0 ? (kWord ? 2 : 1) : 0);
  }
  if (!out)
    return length;

  uint8_t* p = out;
  put16(p, static_cast<uint16_t>(o.contourCount));
  p += 2;
  for (int i = 0; i < 4; ++i, p += 2)
    put16(p, static_cast<uint16_t>(o.box ? o.box[i] : 0));
  for (int i = 0; i < contours; ++i, p += 2)
    put16(p, o.contourEnds[i]);
  put16(p, 0);  // no instructions
  p += 2;
  uint8_t* flagsOut = p;
  p += points;
  // x values, then y values.
  for (int axis = 0; axis < 2; ++axis) {
    // x uses flag bits 0x02 (short) and 0x10 (same or positive), and y uses 0x04 and 0x20, as
    // TrueType defines them.
    const uint8_t shortBit = axis == 0 ? 0x02 : 0x04;
    const uint8_t sameBit = axis == 0 ? 0x10 : 0x20;
    for (int i = 0; i < points; ++i) {
      if (axis == 0)
        flagsOut[i] = static_cast<uint8_t>((kWord ? 0x00 : 0x06) | (o.tags[i] ? 1 : 0));
      const int16_t v =
          i == 0 ? o.points[axis]
                 : static_cast<int16_t>(o.points[2 * i + axis] - o.points[2 * i - 2 + axis]);
      // A zero delta writes no bytes: the short bit is cleared and the same bit set, which repeats
      // the previous coordinate.
      if (i > 0 && v == 0) {
        flagsOut[i] = static_cast<uint8_t>((flagsOut[i] & ~shortBit) | sameBit);
        continue;
      }
      if (kWord) {
        put16(p, static_cast<uint16_t>(v));
        p += 2;
      } else {
        // Byte form stores the magnitude, capped at 255, and the same bit marks a positive value.
        // For example, a delta of -5 writes 5 with the bit clear.
        const int magnitude = std::min(v < 0 ? -int{v} : int{v}, 255);
        *p++ = static_cast<uint8_t>(magnitude);
        if (v >= 1)
          flagsOut[i] |= sameBit;
      }
    }
  }
  return static_cast<size_t>(p - out);
}

}  // namespace

// A linear search: directories hold few tables.
const EtTableRecord* EtTableDirectory::find(uint32_t wanted) const {
  for (const auto& record : records)
    if (record.tag == wanted)
      return &record;
  return nullptr;
}

uint32_t et_table_checksum(const uint8_t* data, size_t length) {
  ChecksumAccumulator sum;
  sum.add(data, length);
  return sum.sum();
}

size_t et_write_simple_glyph_byte(uint8_t* out, const EtSimpleOutline& outline) {
  return writeSimpleGlyph<false>(out, outline);
}

size_t et_write_simple_glyph_word(uint8_t* out, const EtSimpleOutline& outline) {
  return writeSimpleGlyph<true>(out, outline);
}

// Reads the 12-byte header and then 16 bytes per record, refusing a count of zero.
int et_read_table_directory(const EtFace* face, EtTableDirectory* out) {
  if (!face || !face->face() || !out)
    return kEtErrorNullArgument;
  FT_Face ft = face->face();
  uint8_t header[12];
  if (int error = readAt(ft, 0, header, sizeof header))
    return error;
  EtTableDirectory dir;
  dir.sfntVersion = be32(header);
  const uint16_t count = be16(header + 4);
  dir.searchRange = be16(header + 6);
  dir.entrySelector = be16(header + 8);
  dir.rangeShift = be16(header + 10);
  if (count == 0)
    return kEtErrorOutOfMemory;
  std::vector<uint8_t> raw(size_t{count} * 16);
  if (int error = readAt(ft, 12, raw.data(), raw.size()))
    return error;
  const uint64_t file = fileLength(ft);
  for (size_t i = 0; i < count; ++i) {
    EtTableRecord r{be32(&raw[i * 16]), be32(&raw[i * 16 + 4]), be32(&raw[i * 16 + 8]),
                    be32(&raw[i * 16 + 12])};
    // The compact glyph tables are dropped, because the output replaces them with glyf and loca.
    if (r.tag == kTagFtfg || r.tag == kTagFtfh)
      continue;
    // Offsets and lengths come from the file: both must stay inside it.
    if (uint64_t{r.offset} + r.length > file)
      return kEtErrorRead;
    dir.records.push_back(r);
  }
  // An exchange sort by tag. numTables then counts only the records that were kept.
  for (size_t i = 0; i < dir.records.size(); ++i)
    for (size_t j = i + 1; j < dir.records.size(); ++j)
      if (dir.records[j].tag < dir.records[i].tag)
        std::swap(dir.records[i], dir.records[j]);
  dir.numTables = static_cast<uint16_t>(dir.records.size());
  *out = std::move(dir);
  return 0;
}

int et_write_ttf(const EtFace* compact,
                 const EtFace* old,
                 const uint16_t* codes,
                 size_t count,
                 int flags,
                 std::FILE* file) {
  if (!compact || !compact->face() || !file)
    return kEtErrorNullArgument;
  FT_Face face = compact->face();
  EtTableDirectory dir;
  if (int error = et_read_table_directory(compact, &dir))
    return error;

  // numberOfHMetrics is the 16-bit field at offset 34 of hhea. Without hhea it stays 0, and hmtx
  // is then written as zeros.
  uint32_t nHM = 0;
  if (const EtTableRecord* hhea = dir.find(kTagHhea); hhea && hhea->length >= 36) {
    uint8_t v[2];
    if (int error = readAt(face, uint64_t{hhea->offset} + 34, v, 2))
      return error;
    nHM = be16(v);
  }
  // A negative glyph count becomes 0, which is refused below.
  const uint32_t numGlyphs = static_cast<uint32_t>(std::max<FT_Long>(face->num_glyphs, 0));
  if (numGlyphs < nHM)
    return kEtErrorMetricsCount;
  if (numGlyphs == 0)
    return kEtErrorOutOfMemory;

  // A compact font may lack the glyph tables it replaces; the output always has both.
  for (uint32_t wanted : {kTagGlyf, kTagLoca}) {
    // These placeholder records have zero offset and length; their real values are filled in once
    // the glyphs are written.
    if (!dir.find(wanted))
      dir.records.push_back(EtTableRecord{wanted, 0, 0, 0});
  }
  // Re-sorted so that the added tags land in tag order, as the sfnt directory needs.
  std::sort(dir.records.begin(), dir.records.end(),
            [](const EtTableRecord& a, const EtTableRecord& b) { return a.tag < b.tag; });
  if (dir.records.size() > 0xFFFF)
    return kEtErrorOutOfMemory;
  dir.numTables = static_cast<uint16_t>(dir.records.size());

  Output out(file);
  if (int error = out.seek(0))
    return error;
  // Reserves the header and directory as zeros; they are rewritten at the end, once every record
  // is known.
  if (int error = out.zeros(12 + 16 * size_t{dir.numTables}))
    return error;

  for (EtTableRecord& record : dir.records) {
    if (record.tag == kTagGlyf || record.tag == kTagLoca)
      continue;
    uint64_t readLength = record.length;
    uint64_t size = readLength;
    // cmap gets 8 spare bytes for a possible Macintosh Roman record. hmtx keeps only its nHM full
    // metrics of 4 bytes and gets 2 zero bytes for each remaining glyph; for example, 100 glyphs
    // with nHM 40 give 160 + 120 = 280 bytes.
    if (record.tag == kTagCmap) {
      size = readLength + 8;
    } else if (record.tag == kTagHmtx) {
      readLength = std::min<uint64_t>(readLength, uint64_t{nHM} * 4);
      size = uint64_t{nHM} * 4 + uint64_t{numGlyphs - nHM} * 2;
    }
    uint64_t position = 0;
    if (int error = out.tell(&position))
      return error;
    // An empty table records the current position and writes nothing.
    if (size == 0) {
      record.offset = static_cast<uint32_t>(position);
      continue;
    }
    // The buffer is zero-filled and rounded up to 4 bytes, so padding and any unread tail are
    // zero.
    std::vector<uint8_t> buffer(roundUp4(size), 0);
    if (int error = readAt(face, record.offset, buffer.data(), readLength))
      return error;
    size_t written = buffer.size();
    // Bytes 50-51 are indexToLocFormat and bytes 52-53 are glyphDataFormat; the output always uses
    // long locations.
    if (record.tag == kTagHead && readLength >= 54) {
      buffer[50] = 0x00;  // long offsets
      buffer[51] = 0x01;
      buffer[52] = 0x00;  // standard glyph data
      buffer[53] = 0x00;
    } else if (record.tag == kTagCmap) {
      written = patchCmap(buffer, readLength, flags);
    }
    if (int error = out.write(buffer.data(), written))
      return error;
    record.offset = static_cast<uint32_t>(position);
    record.length = static_cast<uint32_t>(written);
    // The checksum covers the padded bytes, so it matches exactly what was written.
    record.checkSum = et_table_checksum(buffer.data(), written);
  }

  // The location array is always written long, whatever the compact font used, so its
  // placeholder has the long array's size.
  EtTableRecord* locaRecord = nullptr;
  EtTableRecord* glyfRecord = nullptr;
  for (auto& record : dir.records) {
    if (record.tag == kTagLoca)
      locaRecord = &record;
    if (record.tag == kTagGlyf)
      glyfRecord = &record;
  }
  // numGlyphs + 1 long offsets; for example, 100 glyphs give 404 bytes.
  const size_t locaSize = (size_t{numGlyphs} + 1) * 4;
  uint64_t position = 0;
  if (int error = out.tell(&position))
    return error;
  locaRecord->offset = static_cast<uint32_t>(position);
  locaRecord->length = static_cast<uint32_t>(locaSize);
  if (int error = out.zeros(locaSize))
    return error;
  if (int error = out.tell(&position))
    return error;
  glyfRecord->offset = static_cast<uint32_t>(position);

  std::vector<uint32_t> oldLoca;
  uint32_t oldGlyfOffset = 0, oldGlyfLength = 0;
  // Copying needs both an open old face and the flag.
  const bool copyOld = old && old->face() && (flags & kEtFlagCopyFromOld);
  if (copyOld) {
    EtTableDirectory oldDir;
    if (int error = et_read_table_directory(old, &oldDir))
      return error;
    if (int error = readLoca(old, oldDir, &oldLoca, &oldGlyfOffset, &oldGlyfLength))
      return error;
  }

  struct PlanEntry {
    uint32_t kind = 0;  // 0 empty, 1 convert, 2 copy from the old file
    uint32_t oldIndex = 0;
  };
  std::vector<PlanEntry> plan(numGlyphs);
  // Marks the glyph a character reaches for conversion. It is marked for copying instead when the
  // old font maps the same character to a non-empty glyph whose end lies inside its glyf table.
  // Glyph 0 and indices past numGlyphs are skipped, and a glyph reached by several characters
  // keeps the last character's plan.
  auto planCode = [&](FT_ULong code) {
    const FT_UInt glyph = FT_Get_Char_Index(face, code);
    if (glyph == 0 || glyph >= numGlyphs)
      return;
    PlanEntry entry{1, 0};
    if (copyOld && !oldLoca.empty()) {
      const FT_UInt j = FT_Get_Char_Index(old->face(), code);
      if (j != 0 && size_t{j} + 1 < oldLoca.size() && oldLoca[j + 1] > oldLoca[j] &&
          oldLoca[j + 1] <= oldGlyfLength) {
        entry = PlanEntry{2, j};
      }
    }
    plan[glyph] = entry;
  };
  if (codes) {
    for (size_t i = 0; i < count; ++i)
      planCode(codes[i]);
  } else {
    for (FT_ULong code = 32; code <= 65534; ++code)
      planCode(code);
  }
  // Glyph 0 is always converted, even when no kept character reaches it.
  plan[0] = PlanEntry{1, 0};

  // Flag bits 4 to 7 give the buffer in 64 KiB units, from 0 to 15. For example, 0x30 gives 192
  // KiB, and 0 writes each glyph directly.
  const size_t bufferSize = static_cast<size_t>((flags >> 4) & 0xF) * kWriteBufferUnit;
  std::vector<uint8_t> writeBuffer;
  writeBuffer.reserve(bufferSize);
  std::vector<uint32_t> loca(size_t{numGlyphs} + 1, 0);
  ChecksumAccumulator glyfSum;
  std::vector<uint8_t> glyph;
  std::vector<int16_t> xy;
  FtfOutline outline;
  // One-byte coordinates are used only when the font has fewer than 257 units per em.
  const bool byteForm = face->units_per_EM < 257;
  uint64_t total = 0;

  for (uint32_t i = 0; i < numGlyphs; ++i) {
    glyph.clear();
    if (plan[i].kind == 1) {
      // Outlines are loaded unscaled, in font units.
      if (FT_Error error = compact->loadOutline(i, FT_LOAD_NO_SCALE, &outline))
        return error;
      const size_t points = outline.points.size();
      const size_t contours = outline.contourEnds.size();
      if (points > 0x7FFF || contours > 0x7FFF)
        return kEtErrorOutOfMemory;
      // A glyph with no points or no contours stays empty, giving it a zero-length loca entry.
      if (points >= 1 && contours >= 1) {
        xy.resize(points * 2);
        for (size_t k = 0; k < points; ++k) {
          xy[2 * k] = static_cast<int16_t>(outline.points[k].x);
          xy[2 * k + 1] = static_cast<int16_t>(outline.points[k].y);
        }
        // The bounding box is written as zeros.
        static const int16_t kBox[4] = {0, 0, 0, 0};
        EtSimpleOutline simple{static_cast<int16_t>(contours),
                               kBox,
                               static_cast<int16_t>(points),
                               xy.data(),
                               outline.tags.data(),
                               outline.contourEnds.data()};
        auto serialise = byteForm ? et_write_simple_glyph_byte : et_write_simple_glyph_word;
        glyph.resize(serialise(nullptr, simple));
        serialise(glyph.data(), simple);
      }
    } else if (plan[i].kind == 2) {
      const uint32_t j = plan[i].oldIndex;
      glyph.resize(oldLoca[j + 1] - oldLoca[j]);
      if (int error =
              readAt(old->face(), uint64_t{oldGlyfOffset} + oldLoca[j], glyph.data(), glyph.size()))
        return error;
    }
    // `total` is the running end offset, so loca[i + 1] ends glyph i; the bound keeps it within 32
    // bits.
    total += glyph.size();
    if (total > 0xFFFFFFF0u)
      return kEtErrorOutOfMemory;
    loca[i + 1] = static_cast<uint32_t>(total);
    glyfSum.add(glyph.data(), glyph.size());
    if (bufferSize == 0) {
      if (int error = out.write(glyph.data(), glyph.size()))
        return error;
      continue;
    }
    // A glyph larger than the buffer is refused. Otherwise the buffer is flushed whenever the next
    // glyph would not fit.
    if (glyph.size() > bufferSize)
      return kEtErrorGlyphTooLarge;
    if (glyph.size() > bufferSize - writeBuffer.size()) {
      if (int error = out.write(writeBuffer.data(), writeBuffer.size()))
        return error;
      writeBuffer.clear();
    }
    writeBuffer.insert(writeBuffer.end(), glyph.begin(), glyph.end());
  }
  // Writes whatever the last glyphs left in the buffer.
  if (int error = out.write(writeBuffer.data(), writeBuffer.size()))
    return error;

  uint32_t glyfTotal = loca[numGlyphs];
  // The glyf table is padded to a multiple of 4, and an empty one gets 4 zero bytes: a total of 10
  // gets 2 bytes, a total of 0 gets 4. The padding enters the checksum but no loca entry.
  if (glyfTotal == 0 || glyfTotal % 4 != 0) {
    const uint32_t pad = 4 - glyfTotal % 4;
    static const uint8_t kPad[4] = {};
    if (int error = out.write(kPad, pad))
      return error;
    glyfSum.add(kPad, pad);
    glyfTotal += pad;
  }
  glyfRecord->length = glyfTotal;
  glyfRecord->checkSum = glyfSum.sum();

  std::vector<uint8_t> locaBytes(locaSize);
  for (size_t i = 0; i < loca.size(); ++i)
    put32(&locaBytes[i * 4], loca[i]);
  locaRecord->checkSum = et_table_checksum(locaBytes.data(), locaBytes.size());
  // The finished loca goes over its zeroed placeholder.
  if (int error = out.seek(locaRecord->offset))
    return error;
  if (int error = out.write(locaBytes.data(), locaBytes.size()))
    return error;

  // The binary-search fields describe the tables written, not the ones read.
  uint16_t power = 1, log2 = 0;
  // searchRange is 16 times the largest power of two not above numTables. For example, 11 tables
  // give 8, so searchRange is 128, entrySelector 3 and rangeShift 176 - 128 = 48.
  while (uint32_t{power} * 2 <= dir.numTables) {
    power = static_cast<uint16_t>(power * 2);
    ++log2;
  }
  dir.searchRange = static_cast<uint16_t>(power * 16);
  dir.entrySelector = log2;
  dir.rangeShift = static_cast<uint16_t>(dir.numTables * 16 - dir.searchRange);
  std::vector<uint8_t> header(12 + 16 * size_t{dir.numTables});
  put32(&header[0], dir.sfntVersion);
  put16(&header[4], dir.numTables);
  put16(&header[6], dir.searchRange);
  put16(&header[8], dir.entrySelector);
  put16(&header[10], dir.rangeShift);
  for (size_t i = 0; i < dir.records.size(); ++i) {
    uint8_t* r = &header[12 + i * 16];
    put32(r, dir.records[i].tag);
    put32(r + 4, dir.records[i].checkSum);
    put32(r + 8, dir.records[i].offset);
    put32(r + 12, dir.records[i].length);
  }
  if (int error = out.seek(0))
    return error;
  if (int error = out.write(header.data(), header.size()))
    return error;
  // The flush makes a buffered write failure show up here as an error code.
  if (std::fflush(file) != 0)
    return kEtErrorWrite;
  return 0;
}
