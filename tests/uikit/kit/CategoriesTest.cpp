/*
 * Tests the free helper functions for views, strings, colours and images. Each test calls a group
 * of static helpers on plain views, labels or images and compares the results with worked-out
 * values. These cover frame arithmetic, time and number text, colour unpacking, date differences,
 * emoji stripping, text measuring and truncation, avatar masking, tinted and snapshot images, and
 * label cloning. Tests that draw or measure text first make a KitTestEnvironment.
 */
#include <gtest/gtest.h>

#include "platform/base/Text.h"
#include "platform/gfx/ImageContext.h"
#include "tests/uikit/kit/KitTestEnvironment.h"
#include "uikit/ZunoAvatar.h"
#include "uikit/ZunoCommonMethods.h"
#include "uikit/ZunoImageTint.h"
#include "uikit/ZunoLabelCopy.h"
#include "uikit/ZunoStringEmoji.h"
#include "uikit/ZunoStringExtension.h"
#include "uikit/ZunoStringMisc.h"
#include "uikit/ZunoStringTruncate.h"
#include "uikit/ZunoUnity.h"
#include "uikit/ZunoViewExtension.h"
#include "uikit/ZunoViewFrame.h"

namespace {

TEST(FrameAccessors, EachSetterChangesOneField) {
  ui::View view(gfx::Rect{10, 20, 30, 40});
  // setX and setHeight keep the other fields: {10, 20, 30, 40} becomes {5, 20, 30, 50}.
  ZunoViewExtension::setX(view, 5);
  ZunoViewExtension::setHeight(view, 50);
  EXPECT_EQ(view.frame(), (gfx::Rect{5, 20, 30, 50}));
  // A centre x of 100 with width 30 moves x to 85.
  ZunoViewExtension::setCenterX(view, 100);
  EXPECT_EQ(view.center(), (gfx::Point{100, 45}));
  // A centre y of 10 with height 50 moves y to -15.
  ZunoViewExtension::setCenterY(view, 10);
  EXPECT_EQ(view.center(), (gfx::Point{100, 10}));
  // setSize keeps the origin, not the centre, so the frame stays at (85, -15).
  ZunoViewExtension::setSize(view, {8, 6});
  EXPECT_EQ(view.frame(), (gfx::Rect{85, -15, 8, 6}));
  ZunoViewExtension::setOrigin(view, {1, 2});
  EXPECT_EQ(ZunoViewExtension::origin(view), (gfx::Point{1, 2}));
  EXPECT_DOUBLE_EQ(ZunoViewExtension::width(view), 8);

  ui::View other(gfx::Rect{0, 0, 30, 20});
  // Max x 100 with width 30 puts x at 70; max y 100 with height 20 then puts y at 80.
  ZunoViewFrame::setViewMaxX(other, 100);
  EXPECT_DOUBLE_EQ(other.frame().x(), 70);
  ZunoViewFrame::setViewMaxY(other, 100);
  EXPECT_DOUBLE_EQ(other.frame().y(), 80);
  // Mid x 50 puts x at 35 and mid y 50 puts y at 40; the size is unchanged.
  ZunoViewFrame::setViewMidX(other, 50);
  EXPECT_DOUBLE_EQ(other.frame().x(), 35);
  ZunoViewFrame::setViewMidY(other, 50);
  EXPECT_DOUBLE_EQ(other.frame().y(), 40);
  EXPECT_EQ(other.frame().size, (gfx::Size{30, 20}));
  // Max x reads 35 + 30 = 65.
  EXPECT_DOUBLE_EQ(ZunoViewFrame::viewMaxX(other), 65);
  EXPECT_DOUBLE_EQ(ZunoViewFrame::viewMidY(other), 50);
  // The size getters read the bounds: a scaled view keeps its own width.
  other.setTransform(gfx::AffineTransform::scale(2, 2));
  EXPECT_DOUBLE_EQ(ZunoViewFrame::viewWidth(other), 30);
  // ZunoViewExtension::width reads the frame instead, which the 2x scale doubles to 60.
  EXPECT_DOUBLE_EQ(ZunoViewExtension::width(other), 60);
}

TEST(TimeText, Table) {
  // Negative input prints dashes and fractions are dropped (59.9 gives 0:59). Minutes keep
  // counting past 60, and output stops at 5999:59, the value of 359999 = 5999 x 60 + 59.
  const std::pair<double, const char*> cases[] = {
      {-1, "--:--"},   {-0.5, "--:--"}, {0, "0:00"},      {59.9, "0:59"},      {599.9, "9:59"},
      {3599, "59:59"}, {3600, "60:00"}, {7384, "123:04"}, {359999, "5999:59"}, {400000, "5999:59"},
  };
  for (const auto& [seconds, text] : cases)
    EXPECT_EQ(ZunoStringMisc::stringWithTimeInterval(seconds, 0), text) << seconds;
}

TEST(ColourFromValue, ChannelsAreMaskedAndOpaque) {
  // 0x28, 0xAD and 0xE4 are 40, 173 and 228 out of 255.
  const gfx::Color c = ZunoUnity::colorFromValue(0x28ADE4);
  EXPECT_FLOAT_EQ(c.red(), 40.0f / 255.0f);
  EXPECT_FLOAT_EQ(c.green(), 173.0f / 255.0f);
  EXPECT_FLOAT_EQ(c.blue(), 228.0f / 255.0f);
  EXPECT_EQ(c.alpha(), 1);
  // Bits above the red byte never reach red.
  const gfx::Color high = ZunoUnity::colorFromValue(0x7F28ADE4);
  EXPECT_FLOAT_EQ(high.red(), 40.0f / 255.0f);
  // Bits above the low 24 are masked off, so 0xFFFFFFFFFF gives the same colour as 0xFFFFFF.
  EXPECT_EQ(ZunoUnity::colorFromValue(0xFFFFFFFFFFull), ZunoUnity::colorFromValue(0xFFFFFF));
}

TEST(CommonMethods, EmptyStringNumbersAndDays) {
  // A null value and whitespace-only text both count as empty; one visible character does not.
  EXPECT_TRUE(ZunoCommonMethods::isEmptyString(base::Value()));
  EXPECT_TRUE(ZunoCommonMethods::isEmptyString("  "));
  EXPECT_TRUE(ZunoCommonMethods::isEmptyString(" \t "));
  EXPECT_TRUE(ZunoCommonMethods::isEmptyString(base::Value("")));
  EXPECT_FALSE(ZunoCommonMethods::isEmptyString("a"));
  EXPECT_FALSE(ZunoCommonMethods::isEmptyString(" a "));

  // Grouping uses commas and fractions are cut rather than rounded (12345.7 and 1000.9); null or
  // non-numeric input prints 0.
  const std::pair<base::Value, const char*> numbers[] = {
      {base::Value(12345), "12,345"},
      {base::Value("12345.7"), "12,345"},
      {base::Value(), "0"},
      {base::Value("abc"), "0"},
      {base::Value(-1234567), "-1,234,567"},
      {base::Value(999), "999"},
      {base::Value(1000.9), "1,000"},
  };
  for (const auto& [value, text] : numbers)
    EXPECT_EQ(ZunoCommonMethods::numberFormater(value), text) << text;

  // Whole days from the first date to the second: 31 days of January plus 28 of February give 59.
  EXPECT_EQ(ZunoCommonMethods::componentsStartTime("2026-01-01", "2026-03-01"), 59);
  // Going backwards is negative; 2024 has a 29 February, so 1 March back to 28 February is -2.
  EXPECT_EQ(ZunoCommonMethods::componentsStartTime("2024-03-01", "2024-02-28"), -2);
  // An invalid month or unparsable text yields 0.
  EXPECT_EQ(ZunoCommonMethods::componentsStartTime("2026-13-01", "2026-03-01"), 0);
  EXPECT_EQ(ZunoCommonMethods::componentsStartTime("garbage", "2026-03-01"), 0);
}

TEST(Emoji, RemovesPictographsAndPrivateUse) {
  // The literal is split so that c is not read as one more hex digit of the preceding escape.
  EXPECT_EQ(ZunoStringEmoji::stringByRemoveEmoji("a😀b\xEE\x80\x81"
                                                 "c🚀"),
            "abc");
  EXPECT_EQ(ZunoStringEmoji::stringByRemoveEmoji("中文🌸直播"), "中文直播");
  // Outside the ranges: kept.
  EXPECT_EQ(ZunoStringEmoji::stringByRemoveEmoji("🜀✈"), "🜀✈");
  EXPECT_EQ(ZunoStringEmoji::stringByRemoveEmoji(""), "");
}

TEST(TextMeasure, WrapsAtTheWidthAndTruncatesToTheBox) {
  KitTestEnvironment env;
  const auto font = gfx::Font::systemFont(16);
  const std::string text = "直播间里的弹幕一条接着一条，主播忙着回复观众的问题";
  const gfx::Size oneLine = ZunoStringExtension::sizeWithFont(text, font);
  // Three forms: one unconstrained line, a width limit, and a height plus width limit.
  const gfx::Size wrapped = ZunoStringExtension::sizeWithFont(text, font, 100.0);
  EXPECT_LE(wrapped.width, 100);
  // At 100 points the text wraps to more than two lines.
  EXPECT_GT(wrapped.height, oneLine.height * 2);
  const gfx::Size limited = ZunoStringExtension::sizeWithFont(text, font, oneLine.height, 100.0);
  // A box one line high caps the height at that line, within 0.01.
  EXPECT_LE(limited.height, oneLine.height + 0.01);
  EXPECT_EQ(ZunoStringExtension::sizeWithFont("", font, 100.0), (gfx::Size{0, 0}));

  const size_t visible =
      ZunoStringTruncate::truncatedLengthWithSize(text, {100, oneLine.height * 2 + 1}, font);
  EXPECT_GT(visible, 0u);
  EXPECT_LT(visible, base::Text::utf16Length(text));
  const std::string prefix =
      ZunoStringTruncate::stringByTruncateWithSize(text, {100, oneLine.height * 2 + 1}, font);
  EXPECT_EQ(base::Text::utf16Length(prefix), visible);
  // The truncated string is a prefix of the original: rfind at position 0 can only match at the
  // start.
  EXPECT_EQ(text.rfind(prefix, 0), 0u);
  // A zero box fits nothing.
  EXPECT_EQ(ZunoStringTruncate::truncatedLengthWithSize(text, {0, 0}, font), 0u);
}

TEST(Avatar, RepeatedMaskingKeepsOneRing) {
  KitTestEnvironment env;
  auto avatar = std::make_shared<ZunoAvatar>();
  avatar->setFrame({0, 0, 40, 40});
  EXPECT_TRUE(avatar->isUserInteractionEnabled());
  avatar->maskAvatarView();
  EXPECT_TRUE(avatar->mask().has_value());
  // Masking without a ring sets the mask but builds no ring view.
  EXPECT_EQ(avatar->circleLine(), nullptr);

  avatar->setHasCircleLine(true);
  avatar->maskAvatarView();
  avatar->maskAvatarView();
  // Masking twice with a ring still leaves one subview, and the ring is white and 2 points wide by
  // default.
  EXPECT_EQ(avatar->subviews().size(), 1u);
  EXPECT_EQ(avatar->circleLineColor(), gfx::Color::whiteColor());
  EXPECT_DOUBLE_EQ(avatar->circleLineWidth(), 2);

  avatar->setStrokeWidth(3);
  avatar->setStrokeColor(gfx::Color::redColor());
  avatar->setFrame({0, 0, 60, 60});
  // After a stroke change and a resize, masking updates the one ring and the mask path to the new
  // 60 x 60 frame.
  avatar->maskAvatarView();
  EXPECT_EQ(avatar->subviews().size(), 1u);
  EXPECT_EQ(avatar->circleLine()->frame(), (gfx::Rect{0, 0, 60, 60}));
  EXPECT_EQ(avatar->circleLineColor(), gfx::Color::redColor());
  EXPECT_DOUBLE_EQ(avatar->circleLineWidth(), 3);
  EXPECT_EQ(avatar->mask()->path.bounds(), (gfx::Rect{0, 0, 60, 60}));
}

TEST(TintAndSnapshot, KeepTheImageShape) {
  KitTestEnvironment env;
  // A red dot on a transparent square.
  auto dot = gfx::ImageContext::draw({10, 10}, 2, [](gfx::Canvas& c) {
    c.setFillColor(gfx::Color::redColor());
    c.fillRect({0, 0, 5, 10});
  });
  auto tinted = ZunoImageTint::imageWithTintColor(dot, gfx::Color::blueColor());
  ASSERT_TRUE(tinted);
  EXPECT_EQ(tinted->size(), (gfx::Size{10, 10}));
  // The tint keeps the dot's alpha: the left half turns blue and the right half stays clear.
  EXPECT_EQ(tinted->colorAtPoint({2, 5}).blue8(), 255);
  EXPECT_EQ(tinted->colorAtPoint({2, 5}).red8(), 0);
  EXPECT_EQ(tinted->colorAtPoint({8, 5}).alpha8(), 0);
  // A null image gives a null result.
  EXPECT_EQ(ZunoImageTint::imageWithTintColor(nullptr, gfx::Color::blueColor()), nullptr);
  auto shaded = ZunoImageTint::imageWithGradientTintColor(dot, gfx::Color::blueColor());
  ASSERT_TRUE(shaded);
  EXPECT_EQ(shaded->colorAtPoint({8, 5}).alpha8(), 0);

  ui::View view(gfx::Rect{0, 0, 20, 20});
  view.setBackgroundColor(gfx::Color::greenColor());
  auto whole = ZunoUnity::convertViewToImage(view);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->size(), (gfx::Size{20, 20}));
  // The view snapshot keeps the view's point size and is taken at scale 2.
  EXPECT_EQ(whole->scale(), 2);
  auto part = ZunoCommonMethods::viewSnapshot(view, {5, 5, 10, 10});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->pixelWidth(), 5);
  EXPECT_EQ(part->colorAtPoint({1, 1}).green8(), 255);

  auto label = std::make_shared<ui::Label>(gfx::Rect{1, 2, 30, 40});
  label->setText("复制");
  label->setNumberOfLines(0);
  label->setTextColor(gfx::Color::redColor());
  // The clone is a separate label with its text, frame, line count and colour copied.
  auto clone = ZunoLabelCopy::deepClone(*label);
  EXPECT_NE(clone, label);
  EXPECT_EQ(clone->text(), "复制");
  EXPECT_EQ(clone->frame(), label->frame());
  EXPECT_EQ(clone->numberOfLines(), 0);
  EXPECT_EQ(clone->textColor(), gfx::Color::redColor());
}

}  // namespace
