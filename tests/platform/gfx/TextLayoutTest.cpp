#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numbers>
#include <string>
#include <thread>

#include "platform/base/Text.h"
#include "platform/gfx/ImageCompare.h"
#include "platform/gfx/ImageContext.h"
#include "platform/gfx/TextLayout.h"
#include "tests/support/TestSupport.h"

namespace gfx {
namespace {

TextAttributes withFont(FontPtr font, std::optional<Color> color = {}) {
  TextAttributes a;
  a.font = std::move(font);
  a.foregroundColor = color;
  return a;
}

const char* kChinese = "弹幕测试：欢迎来到直播间，今天天气很好";
const char* kLatin = "The quick brown fox jumps over the lazy dog";

TEST(TextLayoutTest, MeasuresChineseAndLatinText) {
  FontPtr font = Font::systemFont(16);
  for (const char* text : {kChinese, kLatin}) {
    const Size one = TextLayout::measure(text, font);
    EXPECT_GT(one.width, 100) << text;
    EXPECT_GT(one.height, 14) << text;
    EXPECT_LT(one.height, 30) << text;
    TextLayout wrapped(text, font);
    wrapped.setMaxWidth(120);
    EXPECT_GT(wrapped.lineCount(), 1) << text;
    EXPECT_LE(wrapped.size().width, 120) << text;
    EXPECT_GT(wrapped.size().height, one.height * 1.5) << text;
    EXPECT_EQ(wrapped.lineRects().size(), static_cast<size_t>(wrapped.lineCount()));
  }
  // Each Chinese character is about one em wide.
  const Size twenty = TextLayout::measure("一二三四五六七八九十一二三四五六七八九十", font);
  EXPECT_NEAR(twenty.width, 20 * 16, 16);
  EXPECT_EQ(TextLayout::measure("", font), (Size{}));
  // Nonsense limits behave as no limits.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(TextLayout::measure(kLatin, font, {nan, -5}), TextLayout::measure(kLatin, font));
}

TEST(TextLayoutTest, WrappingModesLineLimitsAndTruncation) {
  FontPtr font = Font::systemFont(14);
  TextLayout words(kLatin, font);
  words.setMaxWidth(100);
  const int allLines = words.lineCount();
  ASSERT_GE(allLines, 3);
  EXPECT_FALSE(words.isTruncated());

  TextLayout chars(kLatin, font);
  chars.setMaxWidth(100);
  chars.setLineBreakMode(LineBreakMode::CharWrap);
  EXPECT_LE(chars.lineCount(), allLines);

  TextLayout two(kLatin, font);
  two.setMaxWidth(100);
  two.setMaxLines(2);
  EXPECT_EQ(two.lineCount(), 2);
  EXPECT_TRUE(two.isTruncated());
  EXPECT_LT(two.size().height, words.size().height);

  // A height that holds two lines shows two.
  const double lineHeight = words.lineRects()[0].height();
  TextLayout tall(kLatin, font);
  tall.setMaxSize({100, lineHeight * 2.5});
  EXPECT_EQ(tall.lineCount(), 2);

  for (LineBreakMode mode : {LineBreakMode::TruncateTail, LineBreakMode::TruncateHead,
                             LineBreakMode::TruncateMiddle, LineBreakMode::Clip}) {
    TextLayout single(kLatin, font);
    single.setMaxWidth(100);
    single.setMaxLines(1);
    single.setLineBreakMode(mode);
    EXPECT_EQ(single.lineCount(), 1);
    EXPECT_TRUE(single.isTruncated());
    EXPECT_LE(single.size().width, 100);
    EXPECT_GT(single.size().width, 60);
  }
  // A truncating mode cuts only what does not fit: wrapped text with room for every line keeps
  // them all, in one paragraph or several.
  const std::string twoParagraphs = std::string(kLatin) + "\n" + kLatin;
  for (LineBreakMode mode :
       {LineBreakMode::TruncateTail, LineBreakMode::TruncateHead, LineBreakMode::TruncateMiddle}) {
    for (int lines : {0, allLines}) {
      TextLayout whole(kLatin, font);
      whole.setMaxSize({100, lineHeight * (allLines + 0.5)});
      whole.setMaxLines(lines);
      whole.setLineBreakMode(mode);
      EXPECT_EQ(whole.lineCount(), allLines) << lines;
      EXPECT_FALSE(whole.isTruncated()) << lines;
      EXPECT_EQ(whole.size(), words.size()) << lines;
    }
    TextLayout both(twoParagraphs, font);
    both.setMaxWidth(100);
    both.setLineBreakMode(mode);
    EXPECT_EQ(both.lineCount(), 2 * allLines);
    EXPECT_FALSE(both.isTruncated());
  }
  // Truncation over several paragraphs keeps the line limit too.
  TextLayout paragraphs("one\ntwo\nthree\nfour", font);
  paragraphs.setMaxWidth(200);
  paragraphs.setMaxLines(2);
  paragraphs.setLineBreakMode(LineBreakMode::TruncateTail);
  EXPECT_EQ(paragraphs.lineCount(), 2);
  EXPECT_TRUE(paragraphs.isTruncated());
}

TEST(TextLayoutTest, ParagraphsThatFitAreLaidOutWholeWhateverTheBreakMode) {
  // Two paragraphs that wrap: a truncating break mode has nothing to cut when all fits, so each
  // lays out exactly as measured, with every line and no ellipsis.
  const char* text =
      "1.需上传本人露脸手持二代身份证照片＋身份证反面照片（不需手持）\n"
      "2.证件必须在有效期内，有效期需在一个月以上";
  FontPtr font = Font::systemFont(14);
  const Size measured = TextLayout::measure(text, font, {285, 0});
  for (LineBreakMode mode : {LineBreakMode::TruncateTail, LineBreakMode::TruncateHead,
                             LineBreakMode::TruncateMiddle, LineBreakMode::WordWrap}) {
    TextLayout layout(text, font);
    layout.setMaxSize({285, measured.height});
    layout.setLineBreakMode(mode);
    EXPECT_FALSE(layout.isTruncated()) << static_cast<int>(mode);
    EXPECT_EQ(layout.size(), measured) << static_cast<int>(mode);
    EXPECT_GE(layout.lineCount(), 3) << static_cast<int>(mode);
  }
}

TEST(TextLayoutTest, AlignmentMovesLinesWithinTheWidth) {
  FontPtr font = Font::systemFont(14);
  auto firstLineX = [&](TextAlignment alignment) {
    TextLayout layout("short", font);
    layout.setMaxWidth(300);
    layout.setAlignment(alignment);
    return layout.lineRects().at(0).x();
  };
  const double left = firstLineX(TextAlignment::Left);
  const double center = firstLineX(TextAlignment::Center);
  const double right = firstLineX(TextAlignment::Right);
  EXPECT_NEAR(left, 0, 0.01);
  EXPECT_GT(center, left + 50);
  EXPECT_GT(right, center + 50);
}

TEST(TextLayoutTest, MeasuringIsDeterministicAcrossThreadsAndScales) {
  FontPtr font = Font::systemFont(15);
  const Size here = TextLayout::measure(kChinese, font, {200, 0});
  Size there;
  std::thread([&] {
    there = TextLayout::measure(kChinese, Font::systemFont(15), {200, 0});
  }).join();
  EXPECT_EQ(here, there);
  // Drawing at another scale does not change the layout.
  TextLayout layout(kChinese, font);
  layout.setMaxWidth(200);
  const Size before = layout.size();
  ImageContext::draw({200, 100}, 3, [&](Canvas& c) { layout.draw(c, {0, 0}); });
  EXPECT_EQ(layout.size(), before);
  EXPECT_EQ(before, here);
}

// Sizes every run and every machine built by the setup script must reproduce: the faces come
// from the setup's font packages and the metrics are unhinted, so a change here means another
// face (a fallback font picked up from the machine) or hinting crept in.
TEST(TextLayoutTest, MeasuresToTheSameSizesOnEveryMachine) {
  struct Case {
    const char* text;
    bool bold;
    double pointSize;
    double maxWidth;
    Size expected;
  };
  const Case cases[] = {
      {kChinese, false, 16, 0, {304, 18.7578125}},
      {kLatin, false, 16, 0, {320.8203125, 18.7578125}},
      // The face has no bold cut: the bold is drawn heavier on the same advances.
      {kLatin, true, 16, 0, {320.8203125, 18.7578125}},
      {"主播 Anchor 12345 直播间", false, 15, 0, {176.3681640625, 17.5849609375}},
      {kChinese, false, 15, 200, {195, 35.169921875}},
      {kLatin, false, 14, 150, {149.4267578125, 32.826171875}},
  };
  for (const Case& c : cases) {
    FontPtr font = c.bold ? Font::boldSystemFont(c.pointSize) : Font::systemFont(c.pointSize);
    const Size size = TextLayout::measure(c.text, font, {c.maxWidth, 0});
    EXPECT_NEAR(size.width, c.expected.width, 0.01) << c.text << " " << c.pointSize;
    EXPECT_NEAR(size.height, c.expected.height, 0.01) << c.text << " " << c.pointSize;
  }
}

TEST(TextLayoutTest, Utf16RangesCountEmojiAsTwoUnits) {
  // "a😀b中": a(1) 😀(2) b(1) 中(1) = 5 UTF-16 units.
  AttributedString s(
      "a\xF0\x9F\x98\x80"
      "b\xE4\xB8\xAD",
      withFont(Font::systemFont(12)));
  EXPECT_EQ(s.length(), 5u);
  EXPECT_EQ(s.byteOffset(1), 1u);
  EXPECT_EQ(s.byteOffset(2), 1u);  // inside the pair: rounds down to the emoji's start
  EXPECT_EQ(s.byteOffset(3), 5u);
  EXPECT_EQ(s.byteOffset(4), 6u);
  EXPECT_EQ(s.byteOffset(99), s.string().size());
  EXPECT_EQ(s.utf16Index(5), 3u);
  s.setForegroundColor({3, 2}, Color::redColor());  // "b中"
  ASSERT_EQ(s.runs().size(), 2u);
  EXPECT_EQ(s.runs()[1].byteStart, 5u);
  EXPECT_EQ(s.attributesAt(4).foregroundColor, Color::redColor());
  EXPECT_FALSE(s.attributesAt(1).foregroundColor);
  EXPECT_EQ(s.substring({1, 2}).string(), "\xF0\x9F\x98\x80");
  s.setForegroundColor({0, 1000}, Color::blueColor());
  EXPECT_EQ(s.runs().size(), 1u);  // equal neighbours merge
  s.setForegroundColor({static_cast<size_t>(-1), 5}, Color::greenColor());  // far past the end
  EXPECT_EQ(s.attributesAt(0).foregroundColor, Color::blueColor());

  // Broken UTF-8 and NUL bytes are replaced, never passed to the layout engine.
  AttributedString bad(std::string("ok\xFF\xC0\x80x\0y", 8));
  EXPECT_EQ(bad.string(), "ok\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx\xEF\xBF\xBDy");
  EXPECT_GT(TextLayout::measure(bad, {}).width, 0);
}

TEST(TextLayoutTest, AttachmentsTakeTheirWidth) {
  FontPtr font = Font::systemFont(14);
  AttributedString text("ab", withFont(font));
  const double plain = TextLayout::measure(text, {}).width;
  TextAttachment icon{Image::filled(Color::redColor(), {20, 20}, 2), Rect{0, -4, 20, 20}};
  text.append(AttributedString::withAttachment(icon, withFont(font)));
  TextLayout layout(text);
  EXPECT_NEAR(layout.size().width, plain + 20, 0.5);
  ImagePtr drawn = ImageContext::draw(layout.size(), 2, [&](Canvas& c) { layout.draw(c, {0, 0}); });
  ASSERT_TRUE(drawn);
  // The icon sits 4 points below the baseline.
  EXPECT_EQ(drawn->colorAtPoint({plain + 10, layout.firstBaseline() + 2}), Color::redColor());
}

int countNear(const Image& image, Color c, int tolerance) {
  int n = 0;
  for (int y = 0; y < image.pixelHeight(); ++y)
    for (int x = 0; x < image.pixelWidth(); ++x) {
      const Color p = image.pixelAt(x, y);
      if (std::abs(p.red8() - c.red8()) <= tolerance &&
          std::abs(p.green8() - c.green8()) <= tolerance &&
          std::abs(p.blue8() - c.blue8()) <= tolerance && p.alpha8() > 250)
        ++n;
    }
  return n;
}

TEST(TextLayoutTest, StrokeThenFillShowsOutlineAndFill) {
  TextLayout layout("弹幕 Hi", Font::boldSystemFont(40));
  const Size size = layout.size();
  auto draw = [&](TextDrawOptions options) {
    return ImageContext::draw({size.width + 8, size.height + 8}, 1, [&](Canvas& c) {
      c.setLineWidth(4);
      c.setLineJoin(LineJoin::Round);
      layout.draw(c, {4, 4}, options);
    });
  };
  TextDrawOptions outlined;
  outlined.mode = TextDrawMode::StrokeThenFill;
  outlined.fillColor = Color::whiteColor();
  outlined.strokeColor = Color::redColor();
  ImagePtr both = draw(outlined);
  const int white = countNear(*both, Color::whiteColor(), 10);
  const int red = countNear(*both, Color::redColor(), 10);
  EXPECT_GT(white, 200);
  EXPECT_GT(red, 200);

  TextDrawOptions strokeOnly = outlined;
  strokeOnly.mode = TextDrawMode::Stroke;
  ImagePtr outline = draw(strokeOnly);
  EXPECT_LT(countNear(*outline, Color::whiteColor(), 10), white / 10);
  EXPECT_GT(countNear(*outline, Color::redColor(), 10), red);  // nothing covers its inner half

  // The stroke settings of the text's own attributes work the same way.
  TextAttributes attrs = withFont(Font::boldSystemFont(40), Color::whiteColor());
  attrs.strokeColor = Color::redColor();
  attrs.strokeWidth = -4;
  TextLayout attributed(AttributedString("弹幕 Hi", attrs));
  ImagePtr fromAttributes =
      ImageContext::draw({size.width + 8, size.height + 8}, 1, [&](Canvas& c) {
        attributed.draw(c, {4, 4});
      });
  EXPECT_NEAR(countNear(*fromAttributes, Color::whiteColor(), 10), white, white / 20 + 5);
  EXPECT_NEAR(countNear(*fromAttributes, Color::redColor(), 10), red, red / 20 + 5);
}

// A title, a nickname or a comment with an emoji: the emoji comes in colour from the colour
// emoji face, whether the text is filled (labels, fields) or outlined (the flying comments),
// where a face without it would draw a box of hex digits in the text's own colour.
TEST(TextLayoutTest, EmojiDrawInColourFilledOrOutlined) {
  const std::string before = "主播", emoji = "\xF0\x9F\x8E\x89";  // U+1F389
  const std::string title = before + emoji + "Nick的直播间";
  FontPtr font = Font::systemFont(30);
  TextLayout layout(title, font);
  const double from = TextLayout::measure(before, font).width;
  const double to = TextLayout::measure(before + emoji, font).width;
  ASSERT_GT(to - from, 10);
  const double scale = 2;
  struct Case {
    const char* name;
    TextDrawMode mode;
  };
  for (const Case& c :
       {Case{"filled", TextDrawMode::Fill}, Case{"outlined", TextDrawMode::StrokeThenFill}}) {
    SCOPED_TRACE(c.name);
    TextDrawOptions options;
    options.mode = c.mode;
    options.fillColor = Color::whiteColor();
    options.strokeColor = Color::blackColor();
    ImagePtr image = ImageContext::draw(layout.size(), scale, [&](Canvas& canvas) {
      canvas.setLineWidth(2);
      layout.draw(canvas, {0, 0}, options);
    });
    ASSERT_TRUE(image);
    int inEmoji = 0, elsewhere = 0;
    for (int y = 0; y < image->pixelHeight(); ++y)
      for (int x = 0; x < image->pixelWidth(); ++x) {
        const Color p = image->pixelAt(x, y);
        const int spread = std::max({p.red8(), p.green8(), p.blue8()}) -
                           std::min({p.red8(), p.green8(), p.blue8()});
        if (p.alpha8() < 200 || spread < 80)
          continue;
        (x >= from * scale && x < to * scale ? inEmoji : elsewhere)++;
      }
    EXPECT_GT(inEmoji, 200) << "coloured pixels where the emoji stands";
    EXPECT_EQ(elsewhere, 0) << "the white and black text around it has no colour";
  }
}

// The rounded corners kaomoji are built from ("╮(╯3╰)╭") are drawn whole: each is an arc from
// the middle of its cell out to two of its edges, the top or the bottom among them, where broken
// ones shrink into the middle of the line.
TEST(TextLayoutTest, TheCornersKaomojiAreMadeOfAreDrawnWhole) {
  FontPtr font = Font::systemFont(40);
  for (const char* corner : {"╭", "╮", "╯", "╰"}) {
    SCOPED_TRACE(corner);
    TextLayout layout(std::string("呢") + corner + "呢", font);
    const double from = TextLayout::measure("呢", font).width;
    const double to = TextLayout::measure(std::string("呢") + corner, font).width;
    ImagePtr image = ImageContext::draw(layout.size(), 1, [&](Canvas& canvas) {
      layout.draw(canvas, {0, 0}, {TextDrawMode::Fill, {}, {}, Color::blackColor()});
    });
    ASSERT_TRUE(image);
    int top = image->pixelHeight(), bottom = -1;
    for (int y = 0; y < image->pixelHeight(); ++y)
      for (int x = static_cast<int>(from); x < static_cast<int>(to); ++x)
        if (image->pixelAt(x, y).alpha8() > 128) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    ASSERT_GE(bottom, top) << "no ink";
    EXPECT_GE(bottom - top + 1, 40 * 0.55) << "ink from " << top << " to " << bottom;
    EXPECT_TRUE(top <= 2 || bottom >= image->pixelHeight() - 3)
        << "ink from " << top << " to " << bottom << " of " << image->pixelHeight();
  }
}

// Outlined text that stays where it is (a gift row's name, frame after frame) widens its outline
// once; drawn anywhere else it is widened for that place.
TEST(TextLayoutTest, AnOutlineDrawnAgainWhereItWasIsWidenedOnce) {
  TextDrawOptions outlined;
  outlined.mode = TextDrawMode::StrokeThenFill;
  outlined.fillColor = Color::whiteColor();
  outlined.strokeColor = Color::redColor();
  outlined.strokeWidth = 2;
  auto draw = [&](const TextLayout& layout, Point at) {
    return ImageContext::draw({80, 40}, 2, [&](Canvas& c) { layout.draw(c, at, outlined); });
  };
  auto same = [](const Image& a, const Image& b) {
    for (int y = 0; y < a.pixelHeight(); ++y)
      for (int x = 0; x < a.pixelWidth(); ++x)
        if (!(a.pixelAt(x, y) == b.pixelAt(x, y)))
          return false;
    return true;
  };
  TextLayout layout("礼物 Hi", Font::boldSystemFont(16));
  ImagePtr first = draw(layout, {4, 4});
  const uint64_t widened = TextLayout::outlinesWidenedOnThisThread();
  ImagePtr again = draw(layout, {4, 4});
  EXPECT_EQ(TextLayout::outlinesWidenedOnThisThread(), widened);
  EXPECT_TRUE(same(*again, *first));
  ImagePtr moved = draw(layout, {10.25, 6});
  EXPECT_EQ(TextLayout::outlinesWidenedOnThisThread(), widened + 1);
  EXPECT_TRUE(same(*moved, *draw(TextLayout("礼物 Hi", Font::boldSystemFont(16)), {10.25, 6})));
}

TEST(TextLayoutTest, OutlinesFollowTransformsAndWidths) {
  TextLayout layout("弹幕", Font::boldSystemFont(30));
  TextDrawOptions outlined;
  outlined.mode = TextDrawMode::StrokeThenFill;
  outlined.fillColor = Color::whiteColor();
  outlined.strokeColor = Color::redColor();
  auto reds = [&](double width, double angle, double scale) {
    ImagePtr image = ImageContext::draw({120, 120}, scale, [&](Canvas& c) {
      c.translate(60, 60);
      c.rotate(angle);
      outlined.strokeWidth = width;
      layout.draw(c, {-30, -20}, outlined);
    });
    // Area in square points of red, counting partly red pixels in part.
    double area = 0;
    for (int y = 0; y < image->pixelHeight(); ++y)
      for (int x = 0; x < image->pixelWidth(); ++x) {
        const Color p = image->pixelAt(x, y);
        area += std::max(0.0, p.red() - std::max(p.green(), p.blue())) * p.alpha();
      }
    return area / (scale * scale);
  };
  const double thin = reds(2, 0, 1);
  EXPECT_GT(thin, 100);
  // Turned a quarter, the outline keeps its size; drawn at 2x it covers the same points.
  EXPECT_NEAR(reds(2, std::numbers::pi / 2, 1), thin, thin * 0.15);
  EXPECT_NEAR(reds(2, 0, 2), thin, thin * 0.15);
  // Wider outlines (stroked as paths) cover more.
  EXPECT_GT(reds(16, 0, 1), thin * 2);
}

TEST(TextLayoutTest, ColoursUnderlinesAndShadowsDraw) {
  AttributedString text("AB", withFont(Font::systemFont(30), Color::blueColor()));
  text.setForegroundColor({1, 1}, Color::greenColor());
  text.setUnderline({0, 2}, UnderlineStyle::Single, Color::redColor());
  TextLayout layout(text);
  ImagePtr image = ImageContext::draw({80, 50}, 1, [&](Canvas& c) { layout.draw(c, {0, 0}); });
  EXPECT_GT(countNear(*image, Color::blueColor(), 10), 20);
  EXPECT_GT(countNear(*image, Color::greenColor(), 10), 20);
  EXPECT_GT(countNear(*image, Color::redColor(), 10), 20);

  TextLayout shadowed("AB", Font::systemFont(30), Color::whiteColor());
  ImagePtr withShadow = ImageContext::draw({80, 50}, 1, [&](Canvas& c) {
    c.setShadow({3, 3}, 0, Color::blackColor());
    shadowed.draw(c, {0, 0});
  });
  EXPECT_GT(countNear(*withShadow, Color::blackColor(), 10), 20);
  EXPECT_GT(countNear(*withShadow, Color::whiteColor(), 10), 20);
}

TEST(TextLayoutTest, HitTestingAndCarets) {
  TextLayout layout("ab😀cd", Font::systemFont(20));
  EXPECT_EQ(layout.indexAtPoint({-5, 5}), 0u);
  EXPECT_EQ(layout.indexAtPoint({1000, 5}), 6u);
  const Rect caret = layout.caretRect(4);  // after the emoji
  EXPECT_GT(caret.x(), 0);
  EXPECT_GT(caret.height(), 10);
  EXPECT_EQ(layout.indexAtPoint({caret.x() + 0.5, 5}), 4u);
}

using testsupport::repeated;

TEST(TextLayoutTest, TextsOverTheBoundAreLaidOutCutBetweenGraphemesWithAnEllipsis) {
  constexpr size_t kMax = TextLayout::kMaxCharacters;
  struct Case {
    const char* name;
    std::string text;
    std::string laidOut;  // empty: the text whole
  };
  const std::string a = repeated("a", kMax - 2);
  const Case cases[] = {
      {"ASCII at the bound", repeated("a", kMax), ""},
      {"ASCII one over", repeated("a", kMax + 1), repeated("a", kMax - 1) + "…"},
      {"Chinese at the bound (three times as many bytes)", repeated("直", kMax), ""},
      {"Chinese one over", repeated("播", kMax + 1), repeated("播", kMax - 1) + "…"},
      {"emoji of four bytes one over", repeated("😀", kMax + 1), repeated("😀", kMax - 1) + "…"},
      {"a line break counts", repeated("a\n", kMax / 2) + "b",
       repeated("a\n", kMax / 2 - 1) + "a…"},
      // Cuts that would split a grapheme fall before it.
      {"skin tone modifier at the cut", a + "👍🏽b", a + "…"},
      {"combining accent at the cut", a + "e\u0301b", a + "…"},
      {"emoji joined by ZWJ across the cut", repeated("a", kMax - 4) + "👨\u200d👩\u200d👧",
       repeated("a", kMax - 4) + "…"},
      {"flag (two regional indicators) at the cut", a + "🇨🇳b", a + "…"},
  };
  for (const Case& c : cases) {
    TextLayout layout(c.text, Font::systemFont(12));
    const std::string expected = c.laidOut.empty() ? c.text : c.laidOut;
    EXPECT_EQ(layout.laidOutText().string(), expected) << c.name;
    EXPECT_LE(base::Text::codePointCount(layout.laidOutText().string()), kMax) << c.name;
    EXPECT_EQ(layout.isTruncated(), !c.laidOut.empty()) << c.name;
    EXPECT_EQ(layout.text().string(), c.text) << c.name << ": the text itself stays whole";
  }
}

TEST(TextLayoutTest, TheEllipsisOfACutTextTakesTheAttributesBeforeIt) {
  AttributedString text(repeated("a", TextLayout::kMaxCharacters), withFont(Font::systemFont(12)));
  text.append(repeated("b", 10), withFont(Font::systemFont(30), Color::rgb(255, 0, 0)));
  const AttributedString cut = TextLayout::boundedText(text);
  ASSERT_EQ(cut.string(), repeated("a", TextLayout::kMaxCharacters - 1) + "…");
  EXPECT_EQ(cut.attributesAt(cut.length() - 1), text.attributesAt(0));
  EXPECT_EQ(TextLayout::boundedText(text, 3).string(), "aa…");
}

// One line of a text from outside, laid out unwrapped as a marquee or a text field does: its
// start draws as the start of a short text does, and it is as wide as the bounded text.
TEST(TextLayoutTest, AHugeSingleLineDrawsItsStartCorrectly) {
  const std::string piece = "Live 直播 ";
  const std::string huge = repeated(piece, 300000 / 8);
  auto drawn = [](const std::string& text) {
    TextLayout layout(text, Font::systemFont(17), Color::whiteColor());
    layout.setMaxLines(1);
    layout.setLineBreakMode(LineBreakMode::Clip);
    return ImageContext::draw({200, 30}, 2.0, [&](Canvas& canvas) {
      canvas.setFillColor(Color::blackColor());
      canvas.fillRect({0, 0, 200, 30});
      layout.draw(canvas, {0, 4});
    });
  };
  const auto result = ImageCompare::compare(*drawn(huge), *drawn(repeated(piece, 10)));
  EXPECT_TRUE(result) << result.message;
  TextLayout layout(huge, Font::systemFont(17));
  layout.setMaxLines(1);
  layout.setLineBreakMode(LineBreakMode::Clip);
  EXPECT_DOUBLE_EQ(layout.size().width,
                   TextLayout::measure(TextLayout::boundedText(AttributedString(huge)).string(),
                                       Font::systemFont(17), {}, LineBreakMode::Clip, 1)
                       .width);
}

}  // namespace
}  // namespace gfx
