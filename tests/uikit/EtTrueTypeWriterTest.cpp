// The TrueType writer: glyph serialisation byte by byte, and the tables of a converted font.
#include <gtest/gtest.h>

#include <cstdio>

#include "FtfTestFont.h"
#include "support/TestSupport.h"
#include "uikit/EtErrors.h"
#include "uikit/EtTrueTypeWriter.h"

using namespace ftftest;

namespace {

// Turns compact fonts into ordinary TrueType files with et_write_ttf and checks the result. It
// reads the raw sfnt table directory back with small big-endian readers, checksums every table,
// and reloads glyphs through FreeType to compare them with the compact decoder's unscaled
// outlines. The two simple-glyph serialisers are checked first against exact byte strings. The
// fixture's convert writes the input to a temporary directory, opens it into compact_, optionally
// opens an older TrueType file, writes out.ttf and reads it back into output_, so every check
// after convert reads the latest call's output. Several tests patch a built file's directory or
// table bytes first to reach error and edge paths.
uint32_t be32(const Bytes& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}
// Big-endian 16-bit read with no bounds check; callers keep at + 1 inside b.
uint16_t be16(const Bytes& b, size_t at) {
  return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}

// One 16-byte record of the sfnt table directory, with its fields in on-disk order.
struct Table {
  uint32_t tag, checkSum, offset, length;
};

// A parsed file: the raw bytes plus its directory, whose offsets index into bytes.
struct Font {
  Bytes bytes;
  std::vector<Table> tables;
  // Linear search by tag: it returns nullptr when the tag is absent, and the first match if a tag
  // repeats.
  const Table* find(const char* name) const {
    for (const auto& t : tables)
      if (t.tag == FtfFontBuilder::tag(name))
        return &t;
    return nullptr;
  }
  // Copies a table's bytes out; an absent table gives an empty vector, so later size checks fail
  // instead of indexing nothing. The record's offset and length must lie inside bytes.
  Bytes table(const char* name) const {
    const Table* t = find(name);
    if (!t)
      return {};
    return Bytes(bytes.begin() + t->offset, bytes.begin() + t->offset + t->length);
  }
};

// The table count is the uint16 at offset 4, and the records follow the 12-byte header at 16 bytes
// each, so record i sits at 12 + 16 * i; with 9 tables the last record starts at 140.
Font parse(const Bytes& bytes) {
  Font font{bytes, {}};
  const uint16_t count = be16(bytes, 4);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 12 + 16 * i;
    font.tables.push_back(
        {be32(bytes, at), be32(bytes, at + 4), be32(bytes, at + 8), be32(bytes, at + 12)});
  }
  return font;
}

// Changes bytes inside a table of a built font file.
void patchTable(Bytes& file, const char* name, size_t offset, const Bytes& bytes) {
  Font font = parse(file);
  const Table* t = font.find(name);
  ASSERT_NE(t, nullptr);
  // offset is relative to the table's start. ASSERT_NE returns only from this helper, so after a
  // missing table the caller carries on with the failure already recorded.
  std::copy(bytes.begin(), bytes.end(), file.begin() + t->offset + static_cast<long>(offset));
}

// One contour of four points: (0, 0), (300, 0), (300, -5), (290, -5), on, off, on, on.
struct FourPoints {
  // The deltas between successive points are (300, 0), (0, -5) and (-10, 0): one x delta too large
  // for a byte, and zero x or y deltas after the first point.
  int16_t xy[8] = {0, 0, 300, 0, 300, -5, 290, -5};
  uint8_t tags[4] = {1, 0, 1, 1};
  uint16_t ends[1] = {3};
  // An all-zero box, so the serialised bounding box is eight zero bytes.
  int16_t box[4] = {0, 0, 0, 0};
  // The outline holds pointers into this object's arrays, so the FourPoints must outlive it.
  EtSimpleOutline outline() const { return EtSimpleOutline{1, box, 4, xy, tags, ends}; }
};

TEST(EtSimpleGlyphTest, ByteFormClampsAndSkipsZeroDeltas) {
  const FourPoints points;
  const EtSimpleOutline outline = points.outline();
  // Flag trace: 0x07 is on-curve with one-byte x and y. 0x32 is off-curve with a positive one-byte
  // x and a repeated y. 0x15 has a repeated x and a one-byte y whose sign bit is clear, so 5 reads
  // as -5. 0x23 has a one-byte x read as -10 and a repeated y. The x written is 255 rather than
  // 300, but the next delta is still taken from 300.
  const Bytes expected = {0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x03, 0x00, 0x00,
                          // flags: the first point's zero x and y are still written
                          0x07, 0x32, 0x15, 0x23,
                          // x: 0, 300 written as 255, -10; y: 0, -5
                          0x00, 0xFF, 0x0A, 0x00, 0x05};
  // A null buffer only measures, returning the byte count that the real write will take.
  ASSERT_EQ(et_write_simple_glyph_byte(nullptr, outline), expected.size());
  // Four sentinel bytes past the expected length catch any write beyond the returned size.
  Bytes out(expected.size() + 4, 0xEE);
  EXPECT_EQ(et_write_simple_glyph_byte(out.data(), outline), expected.size());
  EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(expected.size())), expected);
  EXPECT_EQ(out[expected.size()], 0xEE);
}

TEST(EtSimpleGlyphTest, WordFormWritesSignedDeltas) {
  const FourPoints points;
  const EtSimpleOutline outline = points.outline();
  // Flags 0x01, 0x20, 0x11 and 0x21 carry no short bits, so each nonzero delta is a signed word: x
  // 0, 300 (0x012C), -10 (0xFFF6) and y 0, -5 (0xFFFB). Zero deltas after the first point are
  // still dropped through the same-value bits.
  const Bytes expected = {0x00, 0x01, 0,    0,    0,    0,    0,    0,    0,    0,
                          0x00, 0x03, 0x00, 0x00, 0x01, 0x20, 0x11, 0x21, 0x00, 0x00,
                          0x01, 0x2C, 0xFF, 0xF6, 0x00, 0x00, 0xFF, 0xFB};
  ASSERT_EQ(et_write_simple_glyph_word(nullptr, outline), expected.size());
  Bytes out(expected.size());
  EXPECT_EQ(et_write_simple_glyph_word(out.data(), outline), expected.size());
  EXPECT_EQ(out, expected);
}

// Keeps one FreeType library, the last opened compact face and the last written output across the
// convert calls of one test.
class EtTrueTypeWriterTest : public ::testing::Test {
 protected:
  // Glyph 0 a square, 1 a triangle ('A'), 2 derived from 1 and shifted ('B'), 3 unmapped.
  static FtfFontBuilder smallFont() {
    // The advances hold one entry per glyph (four), and the characters reach glyphs 1 and 2 only.
    // Glyph 2's record names glyph 1 as its base, so decoding glyph 2 needs glyph 1.
    FtfFontBuilder b;
    b.glyphs = {
        outlineRecord(0, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {1, 1, 1, 1}, {}),
        outlineRecord(1, {{20, 200}, {0, 0}, {50, -100}, {100, 0}}, {3, 1, 0, 1}, {0, 0, 0}),
        {0x01, 0x01, 0x10, 0x00, 0x05},
        outlineRecord(0, {{1, 1}, {2, 2}}, {1, 1}, {})};
    b.advances = {100, 120, 120, 50};
    b.characters = {{'A', 1}, {'B', 2}};
    return b;
  }

  // Returns the first error. A failed open skips the write and leaves output_ as the previous call
  // left it. compact_ is replaced on each call, while the old face lives only for this call.
  int convert(const Bytes& compactFile,
              int flags,
              const uint16_t* codes = nullptr,
              size_t count = 0,
              const char* oldPath = nullptr) {
    writeFile(dir_.path() / "in.ftf", compactFile);
    if (int error =
            et_open_face(library_.get(), (dir_.path() / "in.ftf").c_str(), &compact_, false))
      return error;
    std::unique_ptr<EtFace> old;
    if (oldPath) {
      EXPECT_EQ(et_open_face(library_.get(), oldPath, &old, false), 0);
    }
    const auto out = dir_.path() / "out.ttf";
    std::FILE* file = std::fopen(out.c_str(), "wb+");
    const int error = et_write_ttf(compact_.get(), old.get(), codes, count, flags, file);
    // The stream is closed before it is read back, so buffered bytes reach the file.
    std::fclose(file);
    output_ = readFile(out);
    return error;
  }

  // Opens the output with FreeType alone and hands out glyph `glyph`'s unscaled outline.
  FtfOutline stockOutline(FT_UInt glyph) {
    FT_Face face = nullptr;
    EXPECT_EQ(FT_New_Memory_Face(library_.get(), output_.data(),
                                 static_cast<FT_Long>(output_.size()), 0, &face),
              0);
    // A failed open leaves face null; the empty outline then fails the caller's size comparison.
    if (!face)
      return {};
    FtfOutline out = ftftest::stockOutline(face, glyph);
    FT_Done_Face(face);
    return out;
  }

  // Compares the converted glyph with the compact decoder's unscaled result point by point, along
  // with both tag arrays and the contour ends, so any rounding or reordering in conversion shows.
  void expectSameAsCompact(FT_UInt glyph) {
    SCOPED_TRACE(glyph);
    FtfOutline expected;
    ASSERT_EQ(compact_->loadOutline(glyph, FT_LOAD_NO_SCALE, &expected), 0);
    FtfOutline got = stockOutline(glyph);
    ASSERT_EQ(got.points.size(), expected.points.size());
    for (size_t i = 0; i < got.points.size(); ++i) {
      EXPECT_EQ(got.points[i].x, expected.points[i].x);
      EXPECT_EQ(got.points[i].y, expected.points[i].y);
    }
    EXPECT_EQ(got.tags, expected.tags);
    EXPECT_EQ(got.contourEnds, expected.contourEnds);
  }

  testsupport::TempDir dir_;
  Library library_;
  std::unique_ptr<EtFace> compact_;
  Bytes output_;
};

TEST_F(EtTrueTypeWriterTest, WritesAnOrdinaryTrueTypeFont) {
  ASSERT_EQ(convert(smallFont().build(), 0), 0);
  Font font = parse(output_);
  // 11 tables in, the two compact ones dropped, the rest in ascending order.
  ASSERT_EQ(font.tables.size(), 9u);
  EXPECT_EQ(font.find("FTFH"), nullptr);
  EXPECT_EQ(font.find("FTFG"), nullptr);
  for (size_t i = 1; i < font.tables.size(); ++i)
    EXPECT_LT(font.tables[i - 1].tag, font.tables[i].tag);
  // For 9 tables the largest power of two not above 9 is 8, so searchRange is 8 * 16 = 128,
  // entrySelector is log2(8) = 3 and rangeShift is 9 * 16 - 128 = 16.
  EXPECT_EQ(be16(output_, 6), 128);  // searchRange for 9 tables
  EXPECT_EQ(be16(output_, 8), 3);
  EXPECT_EQ(be16(output_, 10), 16);
  for (const auto& t : font.tables) {
    Bytes bytes(output_.begin() + t.offset, output_.begin() + t.offset + t.length);
    EXPECT_EQ(et_table_checksum(bytes.data(), bytes.size()), t.checkSum) << std::hex << t.tag;
    EXPECT_EQ(t.offset % 4, 0u);
  }
  const Bytes head = font.table("head");
  // head bytes 50..53 are indexToLocFormat 1 (long offsets) and glyphDataFormat 0.
  EXPECT_EQ(Bytes(head.begin() + 50, head.begin() + 54), (Bytes{0, 1, 0, 0}));

  const Bytes loca = font.table("loca");
  // Long offsets for 4 glyphs plus the end entry: 5 entries of 4 bytes.
  ASSERT_EQ(loca.size(), 5u * 4);
  // Glyph 0 is converted though no character reaches it; glyph 3 is reached by none.
  EXPECT_GT(be32(loca, 4), 0u);
  // Equal entries 3 and 4 mean glyph 3 has no glyph data.
  EXPECT_EQ(be32(loca, 12), be32(loca, 16));
  EXPECT_EQ(font.table("glyf").size() % 4, 0u);
  for (FT_UInt g : {0u, 1u, 2u})
    expectSameAsCompact(g);
}

TEST_F(EtTrueTypeWriterTest, ShortLocationsGetTheLongArraysRoom) {
  FtfFontBuilder builder = smallFont();
  builder.shortLoca = true;
  ASSERT_EQ(convert(builder.build(), 0), 0);
  Font font = parse(output_);
  // The compact input uses short locations, yet the output keeps the 20-byte long array, and glyf
  // starts no earlier than its end.
  EXPECT_EQ(font.find("loca")->length, 5u * 4);
  EXPECT_GE(font.find("glyf")->offset, font.find("loca")->offset + 5 * 4);
  for (FT_UInt g : {0u, 1u, 2u})
    expectSameAsCompact(g);
}

TEST_F(EtTrueTypeWriterTest, KeepsOnlyTheListedCharacters) {
  const uint16_t codes[] = {'B'};
  // Only 'B' is requested; glyph 2 is still converted from its base while glyph 1 itself gets no
  // data.
  ASSERT_EQ(convert(smallFont().build(), 0, codes, 1), 0);
  const Bytes loca = parse(output_).table("loca");
  EXPECT_EQ(be32(loca, 4), be32(loca, 8));  // 'A' alone reaches glyph 1
  EXPECT_LT(be32(loca, 8), be32(loca, 12));
}

TEST_F(EtTrueTypeWriterTest, WidensShortHorizontalMetrics) {
  FtfFontBuilder builder = smallFont();
  for (int i = 0; i < 6; ++i)
    builder.glyphs.push_back({});
  Bytes file = builder.build();
  // hhea offset 34 is numberOfHMetrics. It is set to 3 while there are 10 glyphs (4 plus the 6
  // empty ones), so 7 glyphs have only side bearings.
  patchTable(file, "hhea", 34, {0x00, 0x03});
  ASSERT_EQ(convert(file, 0), 0);
  const Font font = parse(output_);
  EXPECT_EQ(font.find("hmtx")->length, 28u);  // 3 * 4 + 7 * 2 = 26, padded
  const Bytes bytes = font.table("hmtx");
  // Bytes 8..9 are the third long metric's advance, glyph 2's 120; bytes 12..13 are the first bare
  // side bearing after the long metrics.
  EXPECT_EQ(be16(bytes, 8), 120);
  EXPECT_EQ(be16(bytes, 12), 0);
}

TEST_F(EtTrueTypeWriterTest, RefusesMoreMetricsThanGlyphs) {
  Bytes file = smallFont().build();
  // numberOfHMetrics 5 exceeds the 4 glyphs.
  patchTable(file, "hhea", 34, {0x00, 0x05});
  EXPECT_EQ(convert(file, 0), kEtErrorMetricsCount);
}

TEST_F(EtTrueTypeWriterTest, AddsAMacRomanRecordOnRequest) {
  ASSERT_EQ(convert(smallFont().build(), 0), 0);
  const Bytes plain = parse(output_).table("cmap");
  EXPECT_EQ(be16(plain, 2), 1);
  ASSERT_EQ(convert(smallFont().build(), kEtFlagMacRomanRecord), 0);
  const Bytes cmap = parse(output_).table("cmap");
  // The added record takes 8 bytes, so the subtable offset moves from 12 (a 4-byte header plus one
  // record) to 20.
  EXPECT_EQ(cmap.size(), plain.size() + 8);
  ASSERT_EQ(be16(cmap, 2), 2);
  // Record 0 is platform 1, encoding 0 (Macintosh Roman), placed before the Windows record; both
  // records point at offset 20.
  EXPECT_EQ(be16(cmap, 4), 1);
  EXPECT_EQ(be16(cmap, 6), 0);
  EXPECT_EQ(be32(cmap, 8), 20u);  // the Windows Unicode subtable, moved by 8
  EXPECT_EQ(be16(cmap, 12), 3);
  EXPECT_EQ(be32(cmap, 16), 20u);
  expectSameAsCompact(1);
  // The new file's own mapping still sends 'B' to glyph 2.
  FT_Face face = nullptr;
  ASSERT_EQ(FT_New_Memory_Face(library_.get(), output_.data(), static_cast<FT_Long>(output_.size()),
                               0, &face),
            0);
  EXPECT_EQ(FT_Get_Char_Index(face, 'B'), 2u);
  FT_Done_Face(face);
}

TEST_F(EtTrueTypeWriterTest, CharacterMapDirectoryPastItsTableIsCopiedUntouched) {
  FtfFontBuilder builder = smallFont();
  // Two records claimed, and a Windows Unicode record whose subtable lies past the table.
  Bytes cmap = {0, 0, 0, 2, 0, 3, 0, 1, 0x7F, 0xFF, 0xFF, 0xF0};
  builder.tables[FtfFontBuilder::tag("cmap")] = cmap;
  // With only 12 bytes the claimed second record is absent, so the table is expected back byte for
  // byte and without the requested Mac record.
  ASSERT_EQ(convert(builder.build(), kEtFlagMacRomanRecord), 0);
  Bytes written = parse(output_).table("cmap");
  // Any extra bytes in the written table are compared against zeros.
  cmap.resize(written.size(), 0);
  EXPECT_EQ(written, cmap);
  // One record, pointing past the end: the record is added, nothing is read there.
  builder.tables[FtfFontBuilder::tag("cmap")] = {0, 0, 0, 1, 0, 3, 0, 1, 0x7F, 0xFF, 0xFF, 0xF0};
  ASSERT_EQ(convert(builder.build(), kEtFlagMacRomanRecord), 0);
  written = parse(output_).table("cmap");
  EXPECT_EQ(be16(written, 2), 2);
  // The new first record shares the Windows record's shifted offset: 0x7FFFFFF0 + 8 = 0x7FFFFFF8.
  EXPECT_EQ(be32(written, 8), 0x7FFFFFF8u);
}

TEST_F(EtTrueTypeWriterTest, WriteBufferGivesTheSameFile) {
  ASSERT_EQ(convert(smallFont().build(), 0), 0);
  const Bytes direct = output_;
  // Flags 0x10 must not change a single byte of the output.
  ASSERT_EQ(convert(smallFont().build(), 0x10), 0);
  EXPECT_EQ(output_, direct);
}

TEST_F(EtTrueTypeWriterTest, GlyphLargerThanTheWriteBuffer) {
  FtfFontBuilder builder = smallFont();
  builder.unitsPerEm = 512;  // two-byte coordinates
  builder.header.gridSize = 512;
  builder.header.gridShift = 9;
  std::vector<std::pair<int, int>> points;
  Bytes flags;
  // 14000 points alternating between (0, 0) and (1, 1), all with flag 1.
  for (int i = 0; i < 14000; ++i) {
    points.emplace_back(i % 2 ? 1 : 0, i % 2 ? 1 : 0);
    flags.push_back(1);
  }
  builder.glyphs[1] = outlineRecord(0, points, flags, {});
  // With 0x10 the glyph does not fit and the write fails with kEtErrorGlyphTooLarge; 0x20 admits
  // it.
  EXPECT_EQ(convert(builder.build(), 0x10), kEtErrorGlyphTooLarge);
  EXPECT_EQ(convert(builder.build(), 0x20), 0);
}

TEST_F(EtTrueTypeWriterTest, CopiesGlyphsFromTheOldFile) {
  ASSERT_EQ(convert(smallFont().build(), 0), 0);
  const auto oldPath = dir_.path() / "old.ttf";
  writeFile(oldPath, output_);
  // The old file is the unchanged conversion, so its glyf is the reference.
  const Bytes oldGlyf = parse(output_).table("glyf");
  // A new compact font whose 'A' differs: the old file's 'A' is kept.
  FtfFontBuilder changed = smallFont();
  changed.glyphs[1] = outlineRecord(0, {{7, 7}, {9, 9}}, {1, 1}, {});
  ASSERT_EQ(convert(changed.build(), kEtFlagCopyFromOld, nullptr, 0, oldPath.c_str()), 0);
  // Identical glyf bytes show that glyph 1 came from the old file, not from the changed compact
  // record.
  EXPECT_EQ(parse(output_).table("glyf"), oldGlyf);
  // Without the flag the old file is not looked at.
  ASSERT_EQ(convert(changed.build(), 0, nullptr, 0, oldPath.c_str()), 0);
  EXPECT_NE(parse(output_).table("glyf"), oldGlyf);
}

TEST_F(EtTrueTypeWriterTest, OldGlyphsPastTheOldLocationsAreConverted) {
  FtfFontBuilder small = smallFont();
  small.glyphs.resize(2);  // the old file has glyphs 0 and 1 only
  small.characters = {{'A', 1}};
  ASSERT_EQ(convert(small.build(), 0), 0);
  Bytes old = output_;
  // Cut the old location array short so that 'A''s next entry is missing.
  Font oldFont = parse(old);
  // Byte 15 of record i is the low byte of its length. The old loca holds 3 entries (12 bytes), so
  // only that byte needs to change.
  for (size_t i = 0; i < oldFont.tables.size(); ++i)
    if (oldFont.tables[i].tag == FtfFontBuilder::tag("loca"))
      old[12 + 16 * i + 15] = 8;  // two entries: glyph 0 only
  const auto oldPath = dir_.path() / "old.ttf";
  writeFile(oldPath, old);
  FtfFontBuilder changed = smallFont();
  changed.characters = {{'A', 1}};
  ASSERT_EQ(convert(changed.build(), kEtFlagCopyFromOld, nullptr, 0, oldPath.c_str()), 0);
  // The old file has no end entry for glyph 1, so glyph 1 must be converted from the compact font,
  // as the comparison with the compact decode confirms.
  expectSameAsCompact(1);
}

TEST_F(EtTrueTypeWriterTest, TableRecordsMustLieInsideTheFile) {
  Bytes file = smallFont().build();
  Font font = parse(file);
  // Byte 12 of a record is the high byte of its length, so writing 0x7F there makes the length at
  // least 0x7F000000.
  for (size_t i = 0; i < font.tables.size(); ++i) {
    if (font.tables[i].tag == FtfFontBuilder::tag("post")) {
      file[12 + 16 * i + 12] = 0x7F;  // length far past the end
    }
  }
  const int error = convert(file, 0);
  EXPECT_EQ(error, kEtErrorRead);
}

TEST_F(EtTrueTypeWriterTest, NullArguments) {
  // With every pointer null, each entry point reports kEtErrorNullArgument.
  EXPECT_EQ(et_write_ttf(nullptr, nullptr, nullptr, 0, 0, nullptr), kEtErrorNullArgument);
  EXPECT_EQ(et_read_table_directory(nullptr, nullptr), kEtErrorNullArgument);
}

}  // namespace
