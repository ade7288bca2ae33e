// Comment labels: which modes they take, their text, font and size, and how long each mode
// holds its lane.
#include <gtest/gtest.h>

#include "danmaku/ZunoDanmaku.h"
#include "danmaku/ZunoDanmakuAnimation_Bottom.h"
#include "danmaku/ZunoDanmakuAnimation_FlyToLeft.h"
#include "danmaku/ZunoDanmakuAnimation_FlyToRight.h"
#include "danmaku/ZunoDanmakuAnimation_Top.h"
#include "danmaku/ZunoDanmakuLabel.h"
#include "danmaku/ZunoViewDanmaku.h"
#include "model/ZunoPlayerCommonDanmakuConfig.h"
#include "platform/base/Text.h"
#include "platform/gfx/ImageContext.h"
#include "platform/gfx/TextLayout.h"
#include "tests/danmaku/OverlayTestEnvironment.h"

namespace {

// Makes a comment from a seven-field parameter string: time 0, the given mode and server size,
// colour 16777215 (0xFFFFFF), then 0, rnd "t" and 0. The text is passed apart from the fields.
std::shared_ptr<ZunoDanmaku> danmakuOf(const std::string& text, int mode = 1, int size = 25) {
  return ZunoDanmaku::initWithParamString(
      "0," + std::to_string(mode) + "," + std::to_string(size) + ",16777215,0,t,0", text);
}

class DanmakuLabelTest : public ::testing::Test {
 protected:
  // env_ is constructed before this body runs, so loadConfig reads the display settings inside the
  // test environment that each test gets.
  DanmakuLabelTest() { ZunoDanmaku::loadConfig(); }
  OverlayTestEnvironment env_;
};

// Modes 1, 4, 5 and 6 each map to one shared animation object, compared by address. The other
// modes tried here (2, 7 and 0) yield no label at all.
TEST_F(DanmakuLabelTest, EachShownModeHasItsAnimationAndOthersAreNotTaken) {
  struct {
    int mode;
    const ZunoDanmakuAnimationBase* animation;
  } modes[] = {{1, &ZunoDanmakuAnimation_FlyToLeft::shared()},
               {4, &ZunoDanmakuAnimation_Bottom::shared()},
               {5, &ZunoDanmakuAnimation_Top::shared()},
               {6, &ZunoDanmakuAnimation_FlyToRight::shared()},
               {2, nullptr},
               {7, nullptr},
               {0, nullptr}};
  for (const auto& m : modes) {
    auto label = ZunoViewDanmaku::labelWithDanmaku(danmakuOf("弹幕", m.mode));
    if (!m.animation) {
      EXPECT_EQ(label, nullptr) << m.mode;
      continue;
    }
    ASSERT_NE(label, nullptr) << m.mode;
    EXPECT_EQ(label->animationClass(), m.animation) << m.mode;
    // A label of any shown mode lets touches pass through and draws no background colour and no
    // border.
    EXPECT_FALSE(label->isUserInteractionEnabled());
    EXPECT_FALSE(label->backgroundColor().has_value());
    EXPECT_FALSE(label->hasBorder());
  }
}

// Texts are limited to fifty UTF-16 units, and the emoji here takes two. After 49 letters it would
// fill units 50 and 51, so it is dropped whole and 49 letters remain. After 48 letters it ends
// exactly at unit 50 and is kept.
TEST_F(DanmakuLabelTest, TextsAreCutAtFiftyUnitsWithoutSplittingACharacter) {
  const std::string fifty(50, 'a');
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  struct {
    const char* what;
    std::string text;
    std::string shown;
  } cases[] = {
      {"sixty letters", std::string(60, 'a'), fifty},
      {"fifty letters", fifty, fifty},
      {"a pair across the cut", std::string(49, 'a') + emoji + "b", std::string(49, 'a')},
      {"a pair ending at the cut", std::string(48, 'a') + emoji + "b",
       std::string(48, 'a') + emoji},
  };
  for (const auto& c : cases) {
    auto label = ZunoViewDanmaku::labelWithDanmaku(danmakuOf(c.text));
    ASSERT_NE(label, nullptr) << c.what;
    EXPECT_EQ(label->text(), c.shown) << c.what;
    // Also checks that the cut never leaves part of a character's bytes behind.
    EXPECT_TRUE(base::Text::isValidUtf8(label->text())) << c.what;
  }
}

TEST_F(DanmakuLabelTest, TextsThatCannotBeLaidOutAreNotTaken) {
  // Malformed bytes and an empty text yield no label.
  EXPECT_EQ(ZunoViewDanmaku::labelWithDanmaku(danmakuOf("bad \xC3\x28 bytes")), nullptr);
  EXPECT_EQ(ZunoViewDanmaku::labelWithDanmaku(danmakuOf("")), nullptr);
  // A NaN font factor makes the size unusable, so even plain text is refused.
  ZunoPlayerCommonDanmakuConfig::sharedConfig().setDanmakuFontSize(std::nan(""));
  EXPECT_EQ(ZunoViewDanmaku::labelWithDanmaku(danmakuOf("ok")), nullptr);
}

TEST_F(DanmakuLabelTest, TheLabelIsTheTextPlusTheStrokeOnEverySideAndOnePoint) {
  for (double stroke : {2.0, 0.0, 3.5}) {
    ZunoPlayerCommonDanmakuConfig::sharedConfig().setDanmakuStrokeSize(stroke);
    ZunoDanmaku::loadConfig();
    auto label = ZunoViewDanmaku::labelWithDanmaku(danmakuOf("Hello 弹幕"));
    ASSERT_NE(label, nullptr);
    const gfx::Size text = gfx::TextLayout::measure("Hello 弹幕", label->font());
    // With stroke 2 the frame is the measured text plus 5 in each direction; with stroke 0 only
    // the one point is added.
    EXPECT_DOUBLE_EQ(label->frame().width(), text.width + 2 * stroke + 1) << stroke;
    EXPECT_DOUBLE_EQ(label->frame().height(), text.height + 2 * stroke + 1) << stroke;
    // The label is sized but not placed: its origin stays at zero until an animation positions it.
    EXPECT_EQ(label->frame().x(), 0);
    EXPECT_EQ(label->frame().y(), 0);
  }
}

// The scrolling holds agree with speed × width ÷ (canvas width + width) + 0.5, capped at speed.
// For example, 7.5 × 125 ÷ 500 + 0.5 = 2.375 and 6 × 375 ÷ 750 + 0.5 = 3.5. For 1 × 400 ÷ 775 +
// 0.5 the result is above 1, so the hold is 1.
TEST_F(DanmakuLabelTest, ScrollingLabelsHoldTheirLaneUntilTheirTailIsIn) {
  struct {
    double speed;
    double labelWidth;
    double hold;
  } cases[] = {{7.5, 125, 2.375}, {1.0, 400, 1.0}, {6.0, 375, 3.5}};
  const gfx::Rect canvas{0, 0, 375, 667};
  for (const auto& c : cases) {
    ZunoPlayerCommonDanmakuConfig::sharedConfig().setDanmakuSpeed(c.speed);
    ZunoDanmaku::loadConfig();
    for (int mode : {1, 6}) {
      auto label = ZunoViewDanmaku::labelWithDanmaku(danmakuOf("x", mode));
      label->setFrame({0, 0, c.labelWidth, 20});
      EXPECT_DOUBLE_EQ(label->blockTunnelDuration(canvas), c.hold) << c.speed << " mode " << mode;
    }
    for (int mode : {4, 5}) {
      auto label = ZunoViewDanmaku::labelWithDanmaku(danmakuOf("x", mode));
      // Top and bottom labels hold their lane for the whole speed setting, whatever their width.
      EXPECT_DOUBLE_EQ(label->blockTunnelDuration(canvas), c.speed) << mode;
    }
  }
}

// The canvas is 375 wide, the label is 100×20 and the offset is 40. Scrolling labels run from just
// past one edge to fully beyond the other (375 to −100, or the reverse). Top labels sit centred at
// (375 − 100) ÷ 2 = 137.5. Bottom labels sit at 667 − 20 − 40 = 607 from the top.
TEST_F(DanmakuLabelTest, EachModeStartsAndEndsWhereItsAnimationSays) {
  const gfx::Rect canvas{0, 0, 375, 667};
  struct {
    int mode;
    gfx::Point start;
    gfx::Point end;
    double startAlpha;
  } cases[] = {
      {1, {375, 40}, {-100, 40}, 1},
      {6, {-100, 40}, {375, 40}, 1},
      {5, {137.5, 40}, {137.5, 40}, ZunoDanmakuLabel::kFixedStartAlpha},
      {4, {137.5, 667 - 20 - 40}, {137.5, 667 - 20 - 40}, ZunoDanmakuLabel::kFixedStartAlpha},
  };
  for (const auto& c : cases) {
    auto label = ZunoViewDanmaku::labelWithDanmaku(danmakuOf("x", c.mode));
    label->setFrame({0, 0, 100, 20});
    label->prepareDanmakuAnimation(canvas, 40);
    EXPECT_EQ(label->frame().origin, c.start) << c.mode;
    // Fixed modes start at kFixedStartAlpha and scrolling modes at full opacity; after the
    // animation every mode ends at 1.
    EXPECT_EQ(label->alpha(), c.startAlpha) << c.mode;
    label->doDanmakuAnimation(canvas, 40);
    EXPECT_EQ(label->frame().origin, c.end) << c.mode;
    EXPECT_EQ(label->frame().size, (gfx::Size{100, 20})) << c.mode;
    EXPECT_EQ(label->alpha(), 1) << c.mode;
  }
}

// On a phone a server size becomes a window size of about 0.95 times it (25 gives 23, 200 gives
// 190), and the point size is smaller still. kMaxFontSize bounds the result whether the server
// size or the factor is huge.
TEST(DanmakuLabelFontTest, FontSizesFollowTheDeviceAndTheFactor) {
  struct {
    const char* what;
    ui::UserInterfaceIdiom idiom;
    double factor;
    int size;
    double points;
  } cases[] = {
      {"phone", ui::UserInterfaceIdiom::Phone, 1.0, 25, 16},
      {"phone, factor 1.5", ui::UserInterfaceIdiom::Phone, 1.5, 25, 23},
      {"pad", ui::UserInterfaceIdiom::Pad, 1.0, 25, 21},
      {"pad, factor 1.5", ui::UserInterfaceIdiom::Pad, 1.5, 25, 31},
      {"phone, a small server size", ui::UserInterfaceIdiom::Phone, 1.0, 10, 6},
      {"phone, a large server size", ui::UserInterfaceIdiom::Phone, 1.0, 100, 66},
      {"phone, window size 190 draws at 133 points", ui::UserInterfaceIdiom::Phone, 1.0, 200, 133},
      {"pad, window size 255 draws at 255 points", ui::UserInterfaceIdiom::Pad, 1.0, 300, 255},
      {"phone, a huge server size draws at the largest font", ui::UserInterfaceIdiom::Phone, 1.0,
       5000, ZunoViewDanmaku::kMaxFontSize},
      {"phone, a huge factor draws at the largest font", ui::UserInterfaceIdiom::Phone, 1e300, 25,
       ZunoViewDanmaku::kMaxFontSize},
  };
  for (const auto& c : cases) {
    // Each case builds its own environment with that case's device idiom before the settings are
    // loaded.
    OverlayTestEnvironment env({375, 667}, c.idiom);
    ZunoPlayerCommonDanmakuConfig::sharedConfig().setDanmakuFontSize(c.factor);
    ZunoDanmaku::loadConfig();
    auto label = ZunoViewDanmaku::labelWithDanmaku(danmakuOf("字", 1, c.size));
    ASSERT_NE(label, nullptr) << c.what;
    EXPECT_EQ(label->font()->pointSize(), c.points) << c.what;
  }
}

// A comment is shown only when its picture can be made at the screen's scale (at most 32767
// pixels a side): one character at the largest size is drawn; fifty at that size would be over
// 100,000 pixels wide, and would hold a lane while showing nothing.
TEST(DanmakuLabelFontTest, OnlyACommentWhosePictureCanBeMadeIsShown) {
  struct Case {
    int characters;
    bool shown;
  };
  const Case cases[] = {{1, true}, {50, false}};
  for (const Case& c : cases) {
    OverlayTestEnvironment env({375, 667}, ui::UserInterfaceIdiom::Phone);
    ZunoPlayerCommonDanmakuConfig::sharedConfig().setDanmakuFontSize(1.0);
    ZunoDanmaku::loadConfig();
    std::string text;
    for (int i = 0; i < c.characters; ++i)
      text += "字";
    // Server size 5000 is clamped to kMaxFontSize, so only the number of characters decides
    // whether the picture fits.
    auto label = ZunoViewDanmaku::labelWithDanmaku(danmakuOf(text, 1, 5000));
    ASSERT_EQ(label != nullptr, c.shown) << c.characters;
    if (!label)
      continue;
    EXPECT_EQ(label->font()->pointSize(), ZunoViewDanmaku::kMaxFontSize);
    const gfx::Size size = label->bounds().size;
    auto picture = gfx::ImageContext::draw(size, ui::Screen::main().scale(),
                                           [&](gfx::Canvas& canvas) { label->draw(canvas); });
    ASSERT_TRUE(picture) << c.characters;
    bool ink = false;
    // Samples every sixteenth pixel in each direction; one mostly opaque sample is enough to show
    // the character left ink.
    for (int y = 0; y < picture->pixelHeight() && !ink; y += 16)
      for (int x = 0; x < picture->pixelWidth() && !ink; x += 16)
        ink = picture->pixelAt(x, y).alpha() > 0.5;
    EXPECT_TRUE(ink) << "the character is drawn";
  }
}

TEST(DanmakuLabelFontTest, WithoutSimHeiCommentsTakeTheSystemFaceEvenWithTheAppFontRegistered) {
  OverlayTestEnvironment env({375, 667}, ui::UserInterfaceIdiom::Pad);
  env.loadAppFont();
  ASSERT_EQ(ZunoFont::currentFontName(), ZunoFont::kAppFontName);
  // Precondition: the comment font cannot be found, so the fallback path is the one exercised.
  ASSERT_EQ(gfx::Font::named(ZunoViewDanmaku::kDanmakuFontName, 47), nullptr);
  const gfx::FontPtr font = ZunoViewDanmaku::getDanmakuFont(47);
  ASSERT_NE(font, nullptr);
  // The fallback is the system face at the requested size, not the registered app font.
  EXPECT_EQ(font->familyName(), gfx::Font::systemFont(47)->familyName());
  EXPECT_EQ(font->pointSize(), 47);
  // Puts the current font back so later tests do not inherit the app font.
  ZunoFont::reset();
}

TEST(DanmakuLabelFontTest, TheFontCacheStaysBounded) {
  OverlayTestEnvironment env;
  // Asks for 400 distinct sizes, many of them out of range. The cache count must stay within
  // kFontCacheLimit after each one.
  for (int64_t size = -100; size < 300; ++size) {
    ASSERT_NE(ZunoViewDanmaku::getDanmakuFont(size), nullptr);
    ASSERT_LE(ZunoViewDanmaku::fontCacheCount(), ZunoViewDanmaku::kFontCacheLimit);
  }
  // Out-of-range sizes are clamped to kMinFontSize and kMaxFontSize rather than refused.
  EXPECT_EQ(ZunoViewDanmaku::getDanmakuFont(-5)->pointSize(), ZunoViewDanmaku::kMinFontSize);
  EXPECT_EQ(ZunoViewDanmaku::getDanmakuFont(100000)->pointSize(), ZunoViewDanmaku::kMaxFontSize);
}

}  // namespace
