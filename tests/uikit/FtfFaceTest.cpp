// Compact glyph decoding: hand-made glyph programs with their exact outlines, and every way a
// compact font or glyph can be refused.
#include <gtest/gtest.h>

#include "FtfTestFont.h"
#include "support/TestSupport.h"

using namespace ftftest;

namespace {

// Opens compact fonts with et_open_face and decodes their glyphs through EtFace::loadOutline,
// checking exact unscaled points, tags and contour ends. Each case builds a font with
// FtfFontBuilder, leaving glyph 0 empty and putting the case's glyphs from index 1. It writes the
// font to a temporary file and opens it into face_, which is reset between table-driven cases.
// Most glyph cases derive from squareBase, so each expected outline reads as a change to that
// square. Further tests cover one-byte coordinates with an origin, pixel-size rounding modes,
// plain TrueType fall-through, and the errors for bad headers, missing tables, bad glyph data and
// runaway nesting.
struct Expected {
  std::vector<std::pair<long, long>> points;
  std::vector<uint8_t> tags;
  std::vector<uint16_t> ends;
};

// Holds one library and the open face; every load here is unscaled unless a test calls loadOutline
// itself, so outlines come out in font units.
class FtfFaceTest : public ::testing::Test {
 protected:
  // Opens a font whose glyph 1 onwards are `glyphs` (glyph 0 stays empty).
  int open(FtfFontBuilder& builder) {
    // Returns et_open_face's error; after a failure face_ stays null, as RefusesBadHeaders checks.
    writeFile(dir_.path() / "font.ftf", builder.build());
    return et_open_face(library_.get(), (dir_.path() / "font.ftf").c_str(), &face_, false);
  }
  // Entry i of glyphs becomes glyph i + 1, so the last case glyph has index glyphs.size().
  FtfFontBuilder fontWith(const std::vector<Bytes>& glyphs) {
    FtfFontBuilder builder;
    builder.glyphs.push_back({});
    for (const auto& g : glyphs)
      builder.glyphs.push_back(g);
    return builder;
  }
  int load(uint32_t glyph, FtfOutline* out) {
    return face_->loadOutline(glyph, FT_LOAD_NO_SCALE, out);
  }

  testsupport::TempDir dir_;
  Library library_;
  std::unique_ptr<EtFace> face_;
};

// The base used by most cases: one anchor at grid (100, 50), which lands at (100, 174) with the
// ascender of 224, and a square of four stroke points around it. Its last point carries no
// contour-end bit: the last point of a piece always ends a contour.
Bytes squareBase() {
  // The anchor carries flag 3 and the strokes 1, 0, 1, 0; the four links tie each stroke point to
  // anchor 0.
  return outlineRecord(1, {{100, 50}, {0, 0}, {10, 0}, {10, 10}, {0, 10}}, {3, 1, 0, 1, 0},
                       {0, 0, 0, 0});
}
// Anchor (100, 174) plus the strokes (0, 0), (10, 0), (10, 10) and (0, 10) with y flipped. The
// anchor gives no output point, and the tags are the strokes' flags.
const Expected kSquare = {{{100, 174}, {110, 174}, {110, 164}, {100, 164}}, {1, 0, 1, 0}, {3}};

// A derived record of glyph 1 with mask `mask`, fields and edit bytes following.
Bytes derived(uint8_t mask, const Bytes& rest) {
  // Byte 1 is the base glyph index (1 here) and byte 2 is the field mask. Bit 7 of the mask makes
  // edit bytes follow the fields, as the 0x90 case shows with its f4 field before the edit.
  return concat({{0x01, 0x01, mask}, rest});
}

struct GlyphCase {
  const char* name;
  std::vector<Bytes> glyphs;  // glyph 1, 2, ...; the case loads the last one
  Expected expected;
};

// Encodes v as a two-byte value, the width used here for fields and point values.
Bytes b16(int v) {
  Bytes out;
  add16(out, v);
  return out;
}

// Each case loads its last glyph, and the glyphs before it are the bases its records name, so base
// byte 1 reaches the case's first glyph and base byte 2 its second. Expected y values are flipped
// against an ascender of 224.
std::vector<GlyphCase> glyphCases() {
  // Field traces against the square's grid anchor (100, 50), with values in 64ths. f0 128 doubles
  // x to 200. f1 64 adds x into y, 50 + 100 = 150, giving 224 - 150 = 74. f2 64 adds y into x,
  // giving 150. f3 128 doubles y to 100, giving 124. f4 adds 7 to x, f5 9 lowers y to 165, and f6
  // 32 halves the strokes, 10 to 5, leaving the anchor. Nested, 100 doubled and then shifted by 10
  // is 210; a shift of 10 under an outer doubling is 220.
  const Bytes base = squareBase();
  // Edit traces as the case names read them. After the piece byte, the kind sits in the top three
  // bits (0x40 is kind 2, 0xE0 kind 7), and kind 0 takes a count of point edits in its low bits. A
  // point edit's low bits pick a point, with 0 being the anchor. Move 0x82 adds (3, 4) to point 2:
  // 110 + 3 = 113 and 174 - 4 = 170. Insert places its point relative to the anchor: (100 + 5, 174
  // - 5) = (105, 169).
  return {
      {"outline without anchors: only the y axis flips",
       {outlineRecord(0, {{10, 20}, {30, -40}, {5, 5}}, {1, 0, 0x81}, {})},
       {{{10, -20}, {30, 40}, {5, -5}}, {1, 0, 1}, {2}}},
      {"outline with anchors", {base}, kSquare},
      {"two records chained by bit 6",
       {concat({outlineRecord(0, {{1, 1}, {2, 2}}, {1, 1}, {}, true),
                outlineRecord(0, {{3, 3}}, {0}, {})})},
       {{{1, -1}, {2, -2}, {3, -3}}, {1, 1, 0}, {1, 2}}},
      {"a contour end inside a record closes a contour",
       {outlineRecord(0, {{1, 0}, {2, 0}, {3, 0}}, {0x81, 1, 1}, {})},
       {{{1, 0}, {2, 0}, {3, 0}}, {1, 1, 1}, {0, 2}}},
      {"derived, mask 0, is its base", {base, derived(0x00, {})}, kSquare},
      {"derived f0 scales the anchor's x only",
       {base, derived(0x01, b16(128))},
       {{{200, 174}, {210, 174}, {210, 164}, {200, 164}}, {1, 0, 1, 0}, {3}}},
      {"derived f1 feeds x into y",
       {base, derived(0x02, b16(64))},
       {{{100, 74}, {110, 74}, {110, 64}, {100, 64}}, {1, 0, 1, 0}, {3}}},
      {"derived f2 feeds y into x",
       {base, derived(0x04, b16(64))},
       {{{150, 174}, {160, 174}, {160, 164}, {150, 164}}, {1, 0, 1, 0}, {3}}},
      {"derived f3 scales the anchor's y",
       {base, derived(0x08, b16(128))},
       {{{100, 124}, {110, 124}, {110, 114}, {100, 114}}, {1, 0, 1, 0}, {3}}},
      {"derived f4 shifts x by grid units",
       {base, derived(0x10, b16(7))},
       {{{107, 174}, {117, 174}, {117, 164}, {107, 164}}, {1, 0, 1, 0}, {3}}},
      {"derived f5 shifts y downwards",
       {base, derived(0x20, b16(9))},
       {{{100, 165}, {110, 165}, {110, 155}, {100, 155}}, {1, 0, 1, 0}, {3}}},
      {"derived f6 scales the strokes, not the anchors",
       {base, derived(0x40, b16(32))},
       {{{100, 174}, {105, 174}, {105, 169}, {100, 169}}, {1, 0, 1, 0}, {3}}},
      {"weight 0 drops the piece", {base, derived(0x40, b16(0))}, {{}, {}, {}}},
      {"all fields at once",
       {base, derived(0x7F, concat({b16(64), b16(0), b16(0), b16(64), b16(1), b16(2), b16(64)}))},
       {{{101, 172}, {111, 172}, {111, 162}, {101, 162}}, {1, 0, 1, 0}, {3}}},
      {"nested derived records compose their transforms",
       // glyph 2 doubles x; glyph 3 places glyph 2 shifted by 10: the shift is not doubled,
       // the inner glyph's own offset would be.
       {base, derived(0x01, b16(128)), concat({{0x01, 0x02, 0x10}, b16(10)})},
       {{{210, 174}, {220, 174}, {220, 164}, {210, 164}}, {1, 0, 1, 0}, {3}}},
      {"outer matrix applies to the inner offset",
       {base, derived(0x10, b16(10)), concat({{0x01, 0x02, 0x01}, b16(128)})},
       {{{220, 174}, {230, 174}, {230, 164}, {220, 164}}, {1, 0, 1, 0}, {3}}},
      {"edit kind 0 with reverse",
       {base, derived(0x80, {0x00, 0x10})},
       {{{100, 164}, {110, 164}, {110, 174}, {100, 174}}, {0, 1, 0, 1}, {3}}},
      {"edit kind 1 changes nothing", {base, derived(0x80, {0x00, 0x20})}, kSquare},
      {"edit kind 2 sets f0",
       {base, derived(0x80, concat({{0x00, 0x40}, b16(128)}))},
       {{{200, 174}, {210, 174}, {210, 164}, {200, 164}}, {1, 0, 1, 0}, {3}}},
      {"edit kind 3 sets f3",
       {base, derived(0x80, concat({{0x00, 0x60}, b16(128)}))},
       {{{100, 124}, {110, 124}, {110, 114}, {100, 114}}, {1, 0, 1, 0}, {3}}},
      {"edit kind 4 sets f4",
       {base, derived(0x80, concat({{0x00, 0x80}, b16(5)}))},
       {{{105, 174}, {115, 174}, {115, 164}, {105, 164}}, {1, 0, 1, 0}, {3}}},
      {"edit kind 5 sets f5",
       {base, derived(0x80, concat({{0x00, 0xA0}, b16(6)}))},
       {{{100, 168}, {110, 168}, {110, 158}, {100, 158}}, {1, 0, 1, 0}, {3}}},
      {"edit kind 6 sets the weight",
       {base, derived(0x80, concat({{0x00, 0xC0}, b16(128)}))},
       {{{100, 174}, {120, 174}, {120, 154}, {100, 154}}, {1, 0, 1, 0}, {3}}},
      {"edit kind 7 reads a mask and fields",
       {base, derived(0x80, concat({{0x00, 0xE0, 0x30}, b16(1), b16(2)}))},
       {{{101, 172}, {111, 172}, {111, 162}, {101, 162}}, {1, 0, 1, 0}, {3}}},
      {"edit composes with the record's own transform",
       {base, derived(0x90, concat({b16(10), {0x00, 0x80}, b16(5)}))},
       {{{115, 174}, {125, 174}, {125, 164}, {115, 164}}, {1, 0, 1, 0}, {3}}},
      {"point edit 0 on a later point copies the previous one",
       {base, derived(0x80, {0x00, 0x01, 0x02})},
       {{{100, 174}, {100, 174}, {110, 164}, {100, 164}}, {1, 1, 1, 0}, {3}}},
      {"point edit 0 on the first outline point copies the next one",
       {base, derived(0x80, {0x00, 0x01, 0x01})},
       {{{110, 174}, {110, 174}, {110, 164}, {100, 164}}, {0, 0, 1, 0}, {3}}},
      {"point edit 0 on an anchor is skipped", {base, derived(0x80, {0x00, 0x01, 0x00})}, kSquare},
      {"point edit 1 sets a flag",
       {base, derived(0x80, {0x00, 0x02, 0x43, 0x52})},
       {{{100, 174}, {110, 174}, {110, 164}, {100, 164}}, {1, 1, 0, 0}, {3}}},
      {"point edit 2, dx and dy",
       {base, derived(0x80, concat({{0x00, 0x01, 0x82}, b16(3), b16(4)}))},
       {{{100, 174}, {113, 170}, {110, 164}, {100, 164}}, {1, 0, 1, 0}, {3}}},
      {"point edit 2, dx only",
       {base, derived(0x80, concat({{0x00, 0x01, 0x92}, b16(3)}))},
       {{{100, 174}, {113, 174}, {110, 164}, {100, 164}}, {1, 0, 1, 0}, {3}}},
      {"point edit 2, dy only",
       {base, derived(0x80, concat({{0x00, 0x01, 0xA2}, b16(4)}))},
       {{{100, 174}, {110, 170}, {110, 164}, {100, 164}}, {1, 0, 1, 0}, {3}}},
      {"point edit 2, one value for both",
       {base, derived(0x80, concat({{0x00, 0x01, 0xB2}, b16(2)}))},
       {{{100, 174}, {112, 172}, {110, 164}, {100, 164}}, {1, 0, 1, 0}, {3}}},
      {"point edit 2 moves an anchor and its points",
       {base, derived(0x80, concat({{0x00, 0x01, 0x80}, b16(1), b16(1)}))},
       {{{101, 173}, {111, 173}, {111, 163}, {101, 163}}, {1, 0, 1, 0}, {3}}},
      {"point edit 3 inserts a point",
       {base, derived(0x80, concat({{0x00, 0x01, 0xF2}, b16(5), b16(5)}))},
       {{{100, 174}, {110, 174}, {105, 169}, {110, 164}, {100, 164}}, {1, 0, 1, 1, 0}, {4}}},
      {"point edit 3 after the last point",
       {base, derived(0x80, concat({{0x00, 0x01, 0xC4}, b16(-5), b16(0)}))},
       {{{100, 174}, {110, 174}, {110, 164}, {100, 164}, {95, 174}}, {1, 0, 1, 0, 0}, {4}}},
      {"point edit 3 on an anchor is skipped",
       {base, derived(0x80, concat({{0x00, 0x01, 0xC0}, b16(5), b16(5)}))},
       kSquare},
      {"point edits past the piece's points are skipped",
       {base,
        derived(0x80, concat({{0x00, 0x03, 0x49, 0x8F}, b16(3), b16(4), {0xC5}, b16(1), b16(1)}))},
       kSquare},
      {"point indices with a second byte",
       {base, derived(0x80, concat({{0x00, 0x09, 0x82, 0x00}, b16(3), b16(4)}))},
       {{{100, 174}, {113, 170}, {110, 164}, {100, 164}}, {1, 0, 1, 0}, {3}}},
      {"an edit of a missing piece is read and skipped",
       {base, derived(0x80, concat({{0x85, 0x80}, b16(7), {0x00, 0x01, 0x92}, b16(3)}))},
       {{{100, 174}, {113, 174}, {110, 164}, {100, 164}}, {1, 0, 1, 0}, {3}}},
      {"a piece index with a second byte",
       {base, derived(0x80, concat({{0x40, 0x01, 0x10}}))},
       kSquare},
      {"edits reach the second piece",
       {concat({outlineRecord(0, {{1, 1}}, {1}, {}, true),
                outlineRecord(0, {{2, 2}, {3, 3}}, {1, 0}, {})}),
        derived(0x80, {0x01, 0x10})},
       {{{1, -1}, {3, -3}, {2, -2}}, {1, 0, 1}, {0, 2}}},
      {"a lone outline point has no neighbour to copy",
       {outlineRecord(1, {{10, 10}, {1, 1}}, {3, 1}, {0}), derived(0x80, {0x00, 0x01, 0x01})},
       {{{11, 213}}, {1}, {0}}},
      // (a glyph table of no bytes at all counts as missing, so another glyph has some)
      {"an empty glyph", {base, Bytes{}}, {{}, {}, {}}},
      {"a derived record of an empty glyph", {base, Bytes{}, {0x01, 0x02, 0x00}}, {{}, {}, {}}},
  };
}

// Every case opens its own font, and face_.reset() closes it before the next case; an ASSERT
// failure ends the whole loop.
TEST_F(FtfFaceTest, DecodesHandMadeGlyphs) {
  for (const GlyphCase& c : glyphCases()) {
    SCOPED_TRACE(c.name);
    FtfFontBuilder builder = fontWith(c.glyphs);
    ASSERT_EQ(open(builder), 0);
    // A non-null compact() shows that the compact decoder, not FreeType's own loader, produced the
    // outline.
    ASSERT_NE(face_->compact(), nullptr);
    FtfOutline outline;
    // The last case glyph sits at index glyphs.size(), since glyph 0 is the empty one that
    // fontWith adds.
    ASSERT_EQ(load(static_cast<uint32_t>(c.glyphs.size()), &outline), 0);
    std::vector<std::pair<long, long>> points;
    for (const auto& p : outline.points)
      points.emplace_back(p.x, p.y);
    EXPECT_EQ(points, c.expected.points);
    EXPECT_EQ(outline.tags, c.expected.tags);
    EXPECT_EQ(outline.contourEnds, c.expected.ends);
    face_.reset();
  }
}

TEST_F(FtfFaceTest, OneByteWidthsAndOrigin) {
  FtfFontBuilder builder =
      fontWith({{0x80, 0x01, 0x00, 0x01, 0x0A, 0xF6, 0xFE, 0x03, 0x03, 0x81, 0x00}});
  builder.header.widths = 0x11;
  builder.header.originX = 5;
  builder.header.originY = 4;
  ASSERT_EQ(open(builder), 0);
  FtfOutline outline;
  ASSERT_EQ(load(1, &outline), 0);
  // Anchor (10, -10) plus the origin lands at (15, 224 + 10 - 4); the point (-2, 3) flips y.
  ASSERT_EQ(outline.points.size(), 1u);
  // The comment's (15, 230) is the anchor; the stroke (-2, 3) gives 15 - 2 = 13 and, with y
  // flipped, 230 - 3 = 227.
  EXPECT_EQ(outline.points[0].x, 13);
  EXPECT_EQ(outline.points[0].y, 227);
}

TEST_F(FtfFaceTest, ScaledLoadsUseThePixelSizeAndRoundingModes) {
  FtfFontBuilder builder = fontWith({outlineRecord(1, {{101, 50}, {3, 0}}, {3, 1}, {0})});
  builder.header.firstSize = 8;
  builder.header.lastSize = 9;
  // At 8 pixels: anchors to the pixel centre in x; at 9 (and above): nothing.
  builder.header.roundingModes = {0x80, 0x00};
  ASSERT_EQ(open(builder), 0);
  FtfOutline outline;
  // At 512 pixels each unit is 128 in 26.6, so x is (101 + 3) * 128 = 13312 with no rounding.
  ASSERT_EQ(FT_Set_Pixel_Sizes(face_->face(), 512, 512), 0);
  ASSERT_EQ(face_->loadOutline(1, FT_LOAD_DEFAULT, &outline), 0);
  ASSERT_EQ(outline.points.size(), 1u);
  // Two pixels per unit, 26.6: anchor x 101 * 2 * 64, stroke 3 * 2 * 64.
  EXPECT_EQ(outline.points[0].x, (101 + 3) * 128);
  // 8 pixels is a 64th of 512, so each unit becomes 2 in 26.6: the anchor's x is 202 and the
  // stroke's is 6 before mode 0x80 acts.
  ASSERT_EQ(FT_Set_Pixel_Sizes(face_->face(), 8, 8), 0);
  ASSERT_EQ(face_->loadOutline(1, FT_LOAD_DEFAULT, &outline), 0);
  // Anchor x 202 (26.6) becomes the centre of its pixel, 224; the stroke's 6 becomes 32.
  EXPECT_EQ(outline.points[0].x, 224 + 32);
}

TEST_F(FtfFaceTest, ThresholdRangeOverridesAndEmptyRangeIsNoRange) {
  // A count of 0 with rangeStart 0 and no thresholds must act as no range at all, leaving mode
  // 0x00 and the unrounded 202 + 6 = 208. A count of 1 adds one threshold whose override gives 224
  // + 32 = 256.
  for (uint32_t count : {0u, 1u}) {
    SCOPED_TRACE(count);
    FtfFontBuilder builder = fontWith({outlineRecord(1, {{101, 50}, {3, 0}}, {3, 1}, {0})});
    builder.header.roundingModes = {0x00};
    builder.header.rangeCount = count;
    builder.header.rangeStart = count ? 1 : 0;
    builder.header.thresholds = count ? Bytes{0x40 | 20} : Bytes{};
    ASSERT_EQ(open(builder), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face_->face(), 8, 8), 0);
    FtfOutline outline;
    ASSERT_EQ(face_->loadOutline(1, FT_LOAD_DEFAULT, &outline), 0);
    // With the threshold the x mode is 0x28: flagged points go to their pixel's centre.
    EXPECT_EQ(outline.points[0].x, count ? 224 + 32 : 202 + 6);
    face_.reset();
  }
}

TEST_F(FtfFaceTest, OrdinaryTrueTypeFontsAreLeftToFreeType) {
  // A file without the compact tables opens as an ordinary face: compact() is null and the outline
  // comes from the font's own 'A'.
  ASSERT_EQ(et_open_face(library_.get(), ZUNO_TEST_TRUETYPE, &face_, false), 0);
  EXPECT_EQ(face_->compact(), nullptr);
  FtfOutline outline;
  ASSERT_EQ(load(FT_Get_Char_Index(face_->face(), 'A'), &outline), 0);
  EXPECT_GT(outline.points.size(), 3u);
}

// One header change, and the error et_open_face must return for it.
struct OpenErrorCase {
  const char* name;
  std::function<void(FtfFontBuilder&)> change;
  int error;
};

TEST_F(FtfFaceTest, RefusesBadHeaders) {
  // Grid size 255 and a shift of 16 are refused as invalid sizes. lastSize 200 needs more rounding
  // modes than the two given. rangeCount 0xFFFFFFFF claims far more thresholds than the two bytes
  // present.
  const std::vector<OpenErrorCase> cases = {
      {"version", [](FtfFontBuilder& b) { b.header.version = 0x00020000; }, FT_Err_Invalid_Version},
      {"grid size", [](FtfFontBuilder& b) { b.header.gridSize = 255; }, FT_Err_Invalid_PPem},
      {"grid shift too large", [](FtfFontBuilder& b) { b.header.gridShift = 16; },
       FT_Err_Invalid_PPem},
      {"last size below first size",
       [](FtfFontBuilder& b) {
         b.header.firstSize = 9;
         b.header.lastSize = 8;
       },
       FT_Err_Invalid_Table},
      {"rounding modes past the table",
       [](FtfFontBuilder& b) {
         b.header.lastSize = 200;
         b.header.roundingModes = {0, 0};
       },
       FT_Err_Invalid_Table},
      {"thresholds past the table",
       [](FtfFontBuilder& b) {
         b.header.rangeCount = 0xFFFFFFFF;
         b.header.thresholds = {1, 2};
       },
       FT_Err_Invalid_Table},
      {"short header", [](FtfFontBuilder& b) { b.rawHeader = {0, 1, 0, 0, 0, 0}; },
       FT_Err_Invalid_Table},
      {"empty header table", [](FtfFontBuilder& b) { b.tables[FtfFontBuilder::tag("FTFH")] = {}; },
       FT_Err_Table_Missing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FtfFontBuilder builder = fontWith({squareBase()});
    c.change(builder);
    EXPECT_EQ(open(builder), c.error);
    // A refused open never hands out a face.
    EXPECT_EQ(face_, nullptr);
  }
}

TEST_F(FtfFaceTest, MissingCompactTablesAreReported) {
  for (const char* name : {"FTFH", "FTFG"}) {
    SCOPED_TRACE(name);
    FtfFontBuilder builder = fontWith({squareBase()});
    Bytes file = builder.build();
    // Rename the table in the directory so that it is no longer found.
    for (size_t at = 12; at + 4 <= file.size(); at += 16) {
      // Records start at 12 and repeat every 16 bytes with the tag first; the first matching tag
      // has its first letter changed, so the table can no longer be found.
      if (std::equal(name, name + 4, file.begin() + static_cast<long>(at))) {
        file[at] = 'X';
        break;
      }
    }
    writeFile(dir_.path() / "font.ftf", file);
    EXPECT_EQ(et_open_face(library_.get(), (dir_.path() / "font.ftf").c_str(), &face_, false),
              FT_Err_Table_Missing);
  }
}

struct GlyphErrorCase {
  const char* name;
  std::vector<Bytes> glyphs;
  uint32_t glyphCount;  // FTFH glyph count, 0 for all
  int error;
};

TEST_F(FtfFaceTest, RefusesBadGlyphs) {
  // 'fields past the data' has mask 0x7F, asking for seven two-byte fields, but one byte follows.
  // 'point edit values past the data' has move 0x82 wanting dx and dy, but one byte follows.
  // 'anchor link at the anchor count' links its second point to anchor 1 with only anchor 0. The
  // last two cases form cycles of placement of lengths one and two.
  const std::vector<GlyphErrorCase> cases = {
      {"glyph index at the header's count",
       {squareBase(), squareBase()},
       2,
       FT_Err_Invalid_Glyph_Index},
      {"base index out of range", {derived(0x00, {})}, 0, FT_Err_Invalid_Composite},
      {"base index past the count",
       {squareBase(), {0x01, 0x09, 0x00}},
       0,
       FT_Err_Invalid_Glyph_Index},
      {"outline record past the data",
       {Bytes{0x80, 0x00, 0x00, 0x05, 0x00, 0x01}},
       0,
       FT_Err_Invalid_Composite},
      {"record chain past the data",
       {outlineRecord(0, {{1, 1}}, {1}, {}, true)},
       0,
       FT_Err_Invalid_Composite},
      {"fields past the data",
       {squareBase(), {0x01, 0x01, 0x7F, 0x00}},
       0,
       FT_Err_Invalid_Composite},
      {"edits past the data",
       {squareBase(), {0x01, 0x01, 0x80, 0x80}},
       0,
       FT_Err_Invalid_Composite},
      {"point edit values past the data",
       {squareBase(), {0x01, 0x01, 0x80, 0x00, 0x01, 0x82, 0x00}},
       0,
       FT_Err_Invalid_Composite},
      {"anchor link at the anchor count",
       {outlineRecord(1, {{0, 0}, {1, 1}, {2, 2}}, {3, 1, 1}, {0, 1})},
       0,
       FT_Err_Invalid_Composite},
      {"glyph that places itself", {Bytes{0x01, 0x01, 0x00}}, 0, FT_Err_Invalid_Composite},
      {"glyphs that place each other",
       {Bytes{0x01, 0x02, 0x00}, Bytes{0x01, 0x01, 0x00}},
       0,
       FT_Err_Invalid_Composite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FtfFontBuilder builder = fontWith(c.glyphs);
    // A glyphCount of 2 makes glyph 2 out of range even though its data exists.
    builder.header.glyphCount = c.glyphCount;
    ASSERT_EQ(open(builder), 0);
    FtfOutline outline;
    EXPECT_EQ(load(static_cast<uint32_t>(c.glyphs.size()), &outline), c.error);
    // A failed load leaves no points, so no partial outline reaches the caller.
    EXPECT_TRUE(outline.points.empty());
    // The face stays usable after a failed glyph.
    if (c.glyphs.size() > 1 && c.glyphCount == 0) {
      EXPECT_EQ(load(0, &outline), 0);
    }
    face_.reset();
  }
}

TEST_F(FtfFaceTest, GlyphsThatMultiplyWithoutEndAreRefused) {
  // Glyph k places glyph k - 1 four times: 4^20 pieces if followed.
  std::vector<Bytes> glyphs = {outlineRecord(0, {{1, 1}}, {1}, {})};
  // Glyph k is three records with byte 0x41, each followed by another, and a final 0x01, all
  // placing glyph k - 1 with mask 0; glyph 1 has a single point.
  for (uint8_t k = 2; k <= 21; ++k)
    glyphs.push_back({0x41, static_cast<uint8_t>(k - 1), 0x00, 0x41, static_cast<uint8_t>(k - 1),
                      0x00, 0x41, static_cast<uint8_t>(k - 1), 0x00, 0x01,
                      static_cast<uint8_t>(k - 1), 0x00});
  FtfFontBuilder builder = fontWith(glyphs);
  ASSERT_EQ(open(builder), 0);
  FtfOutline outline;
  // The load must stop with FT_Err_Array_Too_Large instead of expanding every piece.
  EXPECT_EQ(load(21, &outline), FT_Err_Array_Too_Large);
}

TEST_F(FtfFaceTest, GlyphLengthsAreBoundByTheGlyphTable) {
  FtfFontBuilder builder = fontWith({outlineRecord(0, {{1, 1}}, {1}, {})});
  Bytes loca;
  // Locations 0, 0 and 0xFFFFFF00: glyph 0 is empty, and glyph 1 claims a length far past the
  // glyph table.
  for (uint32_t v : {0u, 0u, 0xFFFFFF00u})
    FtfFontBuilder::put32(loca, v);
  builder.tables[FtfFontBuilder::tag("loca")] = loca;
  ASSERT_EQ(open(builder), 0);
  FtfOutline outline;
  // The load still succeeds with glyph 1's one point, so the claimed length is bound to the
  // table's size rather than refused.
  ASSERT_EQ(load(1, &outline), 0);
  EXPECT_EQ(outline.points.size(), 1u);
}

}  // namespace
