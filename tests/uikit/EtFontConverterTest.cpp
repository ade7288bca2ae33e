// The whole conversion of the shipped compact font, checked against stock FreeType.
#include <gtest/gtest.h>

#include <filesystem>

#include "FtfEncoder.h"
#include "FtfTestFont.h"
#include "support/TestSupport.h"
#include "uikit/EtErrors.h"

using namespace ftftest;
namespace fs = std::filesystem;

namespace {

// The sample mixes CJK, Latin letters, digits, ASCII punctuation and the fullwidth "。，". Every
// code from 0x3000 up, including the fullwidth marks, is also checked against the source font
// below.
const char32_t kSample[] = U"中国字体永你好的一齄ABCgjQ@&0?。，";

// Each test writes its converted font into its own temporary folder, so no output carries over
// between tests.
class EtFontConverterTest : public ::testing::Test {
 protected:
  std::string out() const { return (dir_.path() / "XueJ2312TTFV2.ttf").string(); }
  testsupport::TempDir dir_;
  Library library_;
};

// Index 0 is FreeType's missing glyph, so the check fails when the character is absent from the
// face.
FtfOutline stock(FT_Face face, FT_ULong code) {
  const FT_UInt glyph = FT_Get_Char_Index(face, code);
  EXPECT_NE(glyph, 0u) << code;
  return stockOutline(face, glyph);
}

// The size check returns from this helper before indexing, so mismatched outlines never read past
// the shorter one.
void expectSame(const FtfOutline& a, const FtfOutline& b) {
  ASSERT_EQ(a.points.size(), b.points.size());
  for (size_t i = 0; i < a.points.size(); ++i) {
    EXPECT_EQ(a.points[i].x, b.points[i].x) << i;
    EXPECT_EQ(a.points[i].y, b.points[i].y) << i;
  }
  EXPECT_EQ(a.tags, b.tags);
  EXPECT_EQ(a.contourEnds, b.contourEnds);
}

// A successful conversion leaves the output and no ".tmp" beside it. The converted file must open
// in stock FreeType and keep the source's family name.
TEST_F(EtFontConverterTest, ConvertsTheShippedFontIntoOneStockFreeTypeReads) {
  ASSERT_EQ(et_ttf_from_ftf(ZUNO_APP_FONT_PATH, out().c_str(), nullptr, 0, 0), 0);
  EXPECT_TRUE(fs::exists(out()));
  EXPECT_FALSE(fs::exists(out() + ".tmp"));

  FT_Face converted = nullptr, source = nullptr;
  ASSERT_EQ(FT_New_Face(library_.get(), out().c_str(), 0, &converted), 0);
  ASSERT_EQ(FT_New_Face(library_.get(), ZUNO_APP_FONT_SOURCE, 0, &source), 0);
  EXPECT_STREQ(converted->family_name, "HY QiHei50");
  std::unique_ptr<EtFace> compact;
  ASSERT_EQ(et_open_face(library_.get(), ZUNO_APP_FONT_PATH, &compact, false), 0);
  ASSERT_NE(compact->compact(), nullptr);

  // Each character is decoded from the compact font in font units (FT_LOAD_NO_SCALE) and must
  // match, point for point, what stock FreeType reads from the converted file.
  for (const char32_t* c = kSample; *c; ++c) {
    SCOPED_TRACE(static_cast<uint32_t>(*c));
    FtfOutline decoded;
    ASSERT_EQ(
        compact->loadOutline(FT_Get_Char_Index(compact->face(), *c), FT_LOAD_NO_SCALE, &decoded),
        0);
    EXPECT_FALSE(decoded.points.empty());
    expectSame(stock(converted, *c), decoded);
    // And the compact font keeps the original drawing (the Latin letters come from a second
    // font, scaled to this one's em).
    if (*c >= 0x3000)
      expectSame(stock(source, *c), decoded);
  }
  // Characters outside the kept set are not there.
  EXPECT_EQ(FT_Get_Char_Index(converted, 0x0E01), 0u);  // Thai
  FT_Done_Face(converted);
  FT_Done_Face(source);
}

// Counts every missing code rather than stopping at the first, so a failure shows how many are
// absent.
TEST_F(EtFontConverterTest, TheShippedFontCoversAsciiAndGb2312) {
  std::unique_ptr<EtFace> compact;
  ASSERT_EQ(et_open_face(library_.get(), ZUNO_APP_FONT_PATH, &compact, false), 0);
  const std::vector<uint32_t> wanted = FtfEncoder::gb2312AndAscii();
  EXPECT_GT(wanted.size(), 7400u);
  size_t missing = 0;
  for (uint32_t code : wanted)
    missing += FT_Get_Char_Index(compact->face(), code) == 0;
  EXPECT_EQ(missing, 0u);
}

// Encodes a small set of characters and needs the stats to show that components and derived
// records were used. check() then decodes the written file against the expected outlines, and
// those must equal the source's.
TEST_F(EtFontConverterTest, EncoderSharesContoursThroughDerivedRecords) {
  FtfEncoder::Options options;
  options.familyName = "Test Face";
  const std::u32string text = U"口品器回日明";
  options.characters.assign(text.begin(), text.end());
  Bytes bytes;
  FtfEncoder::Stats stats;
  std::map<uint32_t, FtfOutline> expected;
  ASSERT_EQ(FtfEncoder::encode(ZUNO_APP_FONT_SOURCE, options, &bytes, &stats, &expected), "");
  EXPECT_EQ(stats.characters, text.size());
  EXPECT_GT(stats.components, 0u);
  EXPECT_GT(stats.derivedRecords, 0u);
  const auto path = dir_.path() / "test.ftf";
  writeFile(path, bytes);
  EXPECT_EQ(FtfEncoder::check(path.string(), expected), "");
  // Each character decodes to the source's drawing.
  FT_Face source = nullptr;
  ASSERT_EQ(FT_New_Face(library_.get(), ZUNO_APP_FONT_SOURCE, 0, &source), 0);
  for (char32_t c : text) {
    SCOPED_TRACE(static_cast<uint32_t>(c));
    expectSame(stock(source, c), expected[c]);
  }
  FT_Done_Face(source);
}

// With no code list (null, 0), verification runs over the font, comparing outlines.
TEST_F(EtFontConverterTest, VerificationComparesEveryKeptCharacter) {
  ASSERT_EQ(et_ttf_from_ftf(ZUNO_APP_FONT_PATH, out().c_str(), nullptr, 0, 0), 0);
  EXPECT_EQ(et_verify_ttf(ZUNO_APP_FONT_PATH, out().c_str(), nullptr, 0, kEtFlagCompareOutlines),
            0);
}

// Reading the compact font into memory must give a byte-for-byte identical output file. The subset
// check then runs with both files in memory.
TEST_F(EtFontConverterTest, InMemoryReadingGivesTheSameFile) {
  ASSERT_EQ(et_ttf_from_ftf(ZUNO_APP_FONT_PATH, out().c_str(), nullptr, 0, 0), 0);
  const Bytes fromPath = readFile(out());
  ASSERT_EQ(et_ttf_from_ftf(ZUNO_APP_FONT_PATH, out().c_str(), nullptr, 0, kEtFlagCompactInMemory),
            0);
  EXPECT_EQ(readFile(out()), fromPath);
  const std::u16string some = u"中国A";
  std::vector<uint16_t> codes(some.begin(), some.end());
  EXPECT_EQ(et_verify_ttf(ZUNO_APP_FONT_PATH, out().c_str(), codes.data(), codes.size(),
                          kEtFlagCompactInMemory | kEtFlagVerifyInMemory | kEtFlagCompareOutlines),
            0);
}

// A failed conversion removes the earlier output and leaves only the ".tmp". An output folder that
// does not exist gives kEtErrorCannotOpen. A null path gives kEtErrorNullArgument.
TEST_F(EtFontConverterTest, AFailedConversionLeavesNoFontBehind) {
  writeFile(out(), {1, 2, 3});  // an earlier converted file
  const std::string missing = (dir_.path() / "missing.ftf").string();
  EXPECT_NE(et_ttf_from_ftf(missing.c_str(), out().c_str(), nullptr, 0, 0), 0);
  EXPECT_FALSE(fs::exists(out()));
  EXPECT_TRUE(fs::exists(out() + ".tmp"));
  EXPECT_NE(et_verify_ttf(missing.c_str(), out().c_str(), nullptr, 0, 0), 0);

  const std::string nowhere = (dir_.path() / "no" / "such" / "font.ttf").string();
  EXPECT_EQ(et_ttf_from_ftf(ZUNO_APP_FONT_PATH, nowhere.c_str(), nullptr, 0, 0),
            kEtErrorCannotOpen);
  EXPECT_EQ(et_ttf_from_ftf(nullptr, out().c_str(), nullptr, 0, 0), kEtErrorNullArgument);
  EXPECT_EQ(et_verify_ttf(ZUNO_APP_FONT_PATH, nullptr, nullptr, 0, 0), kEtErrorNullArgument);
}

// A null library or path gives NullArgument, an empty file EmptyFile and a missing file
// CannotOpen. Sixty-four bytes of text fail to open and leave the face null.
TEST_F(EtFontConverterTest, OpenFaceErrors) {
  std::unique_ptr<EtFace> face;
  EXPECT_EQ(et_open_face(nullptr, ZUNO_APP_FONT_PATH, &face, false), kEtErrorNullArgument);
  EXPECT_EQ(et_open_face(library_.get(), nullptr, &face, false), kEtErrorNullArgument);
  const auto empty = dir_.path() / "empty.ttf";
  writeFile(empty, {});
  EXPECT_EQ(et_open_face(library_.get(), empty.c_str(), &face, true), kEtErrorEmptyFile);
  EXPECT_EQ(et_open_face(library_.get(), (dir_.path() / "none").c_str(), &face, true),
            kEtErrorCannotOpen);
  // Not an sfnt: only the TrueType driver is asked.
  const auto text = dir_.path() / "text.ttf";
  writeFile(text, Bytes(64, 'x'));
  EXPECT_NE(et_open_face(library_.get(), text.c_str(), &face, false), 0);
  EXPECT_EQ(face, nullptr);
}

// The two one-glyph fonts differ only in the middle point's tag. Both faces get the same 256-pixel
// size before comparing; a face equals itself, and a null second face is a NullArgument.
TEST_F(EtFontConverterTest, CompareGlyphFindsDifferentOutlines) {
  FtfFontBuilder a;
  a.glyphs = {{}, outlineRecord(0, {{0, 0}, {10, 0}, {10, 10}}, {1, 1, 1}, {})};
  a.characters = {{'A', 1}};
  FtfFontBuilder b = a;
  b.glyphs[1] = outlineRecord(0, {{0, 0}, {10, 0}, {10, 10}}, {1, 0, 1}, {});
  writeFile(dir_.path() / "a.ftf", a.build());
  writeFile(dir_.path() / "b.ftf", b.build());
  std::unique_ptr<EtFace> fa, fb;
  ASSERT_EQ(et_open_face(library_.get(), (dir_.path() / "a.ftf").c_str(), &fa, false), 0);
  ASSERT_EQ(et_open_face(library_.get(), (dir_.path() / "b.ftf").c_str(), &fb, false), 0);
  for (auto* f : {fa.get(), fb.get()}) {
    ASSERT_EQ(FT_Set_Pixel_Sizes(f->face(), 256, 256), 0);
  }
  EXPECT_EQ(et_compare_glyph(fa.get(), fa.get(), 'A'), 0);
  EXPECT_EQ(et_compare_glyph(fa.get(), fb.get(), 'A'), kEtErrorOutlinesDiffer);
  EXPECT_EQ(et_compare_glyph(fa.get(), nullptr, 'A'), kEtErrorNullArgument);
}

}  // namespace
