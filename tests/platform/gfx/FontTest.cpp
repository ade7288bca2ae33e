/*
 * Checks fonts: the system font's family and metrics, and that the same request returns the same
 * object. Also covers bold and size variants, an italic made by slanting a face that has none,
 * lookup by family or PostScript name, and registering a font file. The italic test lays out the
 * letter I, draws it into an image and uses inkColumns to compare where the ink sits in an upper
 * and a lower band. The registration test works on a copy in a temporary folder and is skipped
 * when the source file is absent.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <utility>

#include "platform/gfx/Font.h"
#include "platform/gfx/FontRegistry.h"
#include "platform/gfx/ImageContext.h"
#include "platform/gfx/TextLayout.h"
#include "support/TestSupport.h"

namespace gfx {
namespace {

TEST(FontTest, SystemFontIsTheCjkFaceWithSaneMetrics) {
  FontPtr font = Font::systemFont(17);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->familyName(), Font::kSystemFamily);
  EXPECT_EQ(font->pointSize(), 17);
  EXPECT_FALSE(font->isBold());
  EXPECT_GT(font->ascender(), 10);
  EXPECT_LT(font->descender(), 0);
  // A line must be at least ascender minus descender tall; the 0.01 leaves room for rounding.
  EXPECT_GE(font->lineHeight(), font->ascender() - font->descender() - 0.01);
  EXPECT_GT(font->capHeight(), 5);
  EXPECT_LT(font->xHeight(), font->capHeight());
  // The same request answers the same font.
  EXPECT_EQ(Font::systemFont(17), font);
  FontPtr bold = Font::boldSystemFont(17);
  ASSERT_TRUE(bold);
  EXPECT_TRUE(bold->isBold());
  EXPECT_FALSE(*bold == *font);
  FontPtr bigger = font->withSize(34);
  EXPECT_EQ(bigger->familyName(), font->familyName());
  // Doubling the point size should double the ascender, within 0.01.
  EXPECT_NEAR(bigger->ascender(), 2 * font->ascender(), 0.01);
}

// The mean x of the drawn ink in the upper and in the lower part of the picture.
std::pair<double, double> inkColumns(const ImagePtr& image) {
  // Weights each column index by the pixel's alpha over rows [fromY, toY), giving the ink's mean
  // x; a band with no ink answers 0 instead of dividing by zero.
  auto meanX = [&](int fromY, int toY) {
    double sum = 0, weight = 0;
    for (int y = fromY; y < toY; ++y)
      for (int x = 0; x < image->pixelWidth(); ++x) {
        const double ink = image->pixelAt(x, y).alpha();
        sum += ink * x;
        weight += ink;
      }
    return weight > 0 ? sum / weight : 0;
  };
  const int h = image->pixelHeight();
  // The bands skip the edges and the middle: for a height of 48 they are rows 6..17 and 30..41.
  return {meanX(h / 8, h * 3 / 8), meanX(h * 5 / 8, h * 7 / 8)};
}

// The system font has no italic cut: its italic is the upright face slanted, keeping its weight.
TEST(FontTest, TheItalicOfAFaceWithoutOneIsDrawnSlanted) {
  FontPtr upright = Font::boldSystemFont(40);
  FontPtr italic = upright->italicFont();
  ASSERT_TRUE(italic);
  EXPECT_TRUE(italic->isItalic());
  EXPECT_TRUE(italic->isBold());
  EXPECT_EQ(italic->familyName(), upright->familyName());
  EXPECT_EQ(italic->pointSize(), 40);
  // Asking an italic for its italic returns the very same font object.
  EXPECT_EQ(italic->italicFont(), italic);
  auto columns = [](const FontPtr& font) {
    TextLayout layout("I", font);
    const Size size = layout.size();
    // The picture is 20 pixels wider than the layout and the text starts at x 10, so a leaning
    // stroke stays inside it at scale 1.
    return inkColumns(ImageContext::draw({size.width + 20, size.height}, 1, [&](Canvas& c) {
      layout.draw(c, {10, 0});
    }));
  };
  const auto [uprightTop, uprightBottom] = columns(upright);
  EXPECT_NEAR(uprightTop, uprightBottom, 0.5) << "the upright stroke stands straight";
  const auto [italicTop, italicBottom] = columns(italic);
  // The slanted stroke's top band must sit more than 3 pixels right of its bottom band.
  EXPECT_GT(italicTop - italicBottom, 3) << "the italic stroke leans right as it rises";
}

TEST(FontTest, NamedFindsExactNamesOnly) {
  FontPtr byFull = Font::named("WenQuanYi Micro Hei", 12);
  ASSERT_TRUE(byFull);
  EXPECT_EQ(byFull->familyName(), "WenQuanYi Micro Hei");
  // Matching ignores case. The loop below shows that another family, a prefix, a longer name or an
  // empty name is refused.
  EXPECT_TRUE(Font::named("wenquanyi micro hei", 12));
  const std::string ps = byFull->postscriptName();
  ASSERT_FALSE(ps.empty());
  FontPtr byPs = Font::named(ps, 12);
  ASSERT_TRUE(byPs);
  EXPECT_EQ(byPs->familyName(), "WenQuanYi Micro Hei");
  for (const char* unknown : {"SimHei", "NoSuchFont", "WenQuanYi", "", "WenQuanYi Micro Hei X"}) {
    EXPECT_FALSE(Font::named(unknown, 12)) << unknown;
  }
}

TEST(FontTest, RegisteringAFileMakesItsFaceNamed) {
  const std::filesystem::path droid = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
  if (!std::filesystem::exists(droid))
    GTEST_SKIP() << "fonts-droid-fallback is not installed";
  // A private copy, so the face is not already known to the system configuration.
  testsupport::TempDir dir;
  const auto copy = dir.path() / "AppFont.ttf";
  std::filesystem::copy_file(droid, copy);
  // registerFile answers the family name of the face in the file, and gives the same name when the
  // same file is registered again.
  const std::optional<std::string> name = FontRegistry::registerFile(copy);
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, "Droid Sans Fallback");
  EXPECT_EQ(FontRegistry::registerFile(copy), name);
  FontPtr font = Font::named(*name, 15);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->fullName(), "Droid Sans Fallback");
  EXPECT_GT(font->ascender(), 0);
  // Its metrics are its own, not those of the system font, and a line of it is that high.
  EXPECT_NE(font->lineHeight(), Font::systemFont(15)->lineHeight());
  TextAttributes attributes;
  attributes.font = font;
  // A two-character CJK string measured with no constraints is one line, so its height equals the
  // font's line height.
  EXPECT_NEAR(TextLayout::measure(AttributedString("弹幕", attributes), {}).height,
              font->lineHeight(), 0.01);

  std::ofstream(dir.path() / "fake.ttf") << "this is not a font";
  EXPECT_FALSE(FontRegistry::registerFile(dir.path() / "fake.ttf"));
  EXPECT_FALSE(FontRegistry::registerFile(dir.path() / "missing.ttf"));
  // A directory is refused just like a non-font file or a missing path.
  EXPECT_FALSE(FontRegistry::registerFile(dir.path()));
}

}  // namespace
}  // namespace gfx
