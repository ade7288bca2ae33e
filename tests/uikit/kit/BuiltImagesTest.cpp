/*
 * Exercises the image factory: solid fills, circles, bordered circles, the TV placeholder and
 * corner pieces are built, and the test reads their sizes, pixels and cache keys back. Every kind
 * except the solid fill is cached per kind under a string key made from the colour's hex text and
 * the geometry, so a repeated call returns the same pointer. Tests that touch the caches first
 * make a KitTestEnvironment. After a memory warning, the tests call drain before they read cache
 * counts.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/uikit/kit/KitTestEnvironment.h"
#include "uikit/ZunoImageBuild.h"

namespace {

using Kind = ZunoImageBuild::CacheKind;

// Searches a by-value copy of the kind's current key list, so it reports only whether the key is
// present at the moment of the call.
bool hasKey(Kind kind, const std::string& key) {
  const auto keys = ZunoImageBuild::cacheKeys(kind);
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

TEST(BuiltImages, SolidImagesAreOnePointAndNotCached) {
  KitTestEnvironment env;
  auto one = ZunoImageBuild::imageWithColor(gfx::Color::redColor());
  ASSERT_TRUE(one);
  EXPECT_EQ(one->size(), (gfx::Size{1, 1}));
  EXPECT_EQ(one->scale(), 2);
  EXPECT_EQ(one->colorAtPoint({0.5, 0.5}), gfx::Color::redColor());
  // Solid images are not cached: the same colour built twice gives two distinct objects.
  EXPECT_NE(ZunoImageBuild::imageWithColor(gfx::Color::redColor()), one);
  auto big = ZunoImageBuild::imageWithColor(gfx::Color::blueColor(), {12, 4});
  ASSERT_TRUE(big);
  EXPECT_EQ(big->size(), (gfx::Size{12, 4}));
  // A zero width yields no image at all rather than an empty one.
  EXPECT_EQ(ZunoImageBuild::imageWithColor(gfx::Color::blueColor(), {0, 4}), nullptr);
}

TEST(BuiltImages, HexStrings) {
  EXPECT_EQ(ZunoImageBuild::hexStringFromColor(gfx::Color::redColor()), "#FF0000");
  // 0.5 of 255 is 127.5, written as 80 hex (128) and not 7F, so channels round instead of
  // truncating.
  EXPECT_EQ(ZunoImageBuild::hexStringFromColor(gfx::Color(0.5, 0, 1)), "#8000FF");
  // A grey is written through its red, green and blue.
  EXPECT_EQ(ZunoImageBuild::hexStringFromColor(gfx::Color::fromWhite(0.5)), "#808080");
  // Alpha is left out of the text: white at 0.3 opacity still prints as #FFFFFF.
  EXPECT_EQ(ZunoImageBuild::hexStringFromColor(gfx::Color::fromWhite(1, 0.3)), "#FFFFFF");
  // rgb takes 0 to 255 channel values: 12, 184 and 245 print as 0C, B8 and F5.
  EXPECT_EQ(ZunoImageBuild::hexStringFromColor(gfx::Color::rgb(12, 184, 245)), "#0CB8F5");
}

TEST(BuiltImages, CirclesAreCachedUnderTheirKeys) {
  KitTestEnvironment env;
  auto circle = ZunoImageBuild::imageWithColor(gfx::Color::redColor(), 5.0);
  ASSERT_TRUE(circle);
  EXPECT_EQ(circle->size(), (gfx::Size{10, 10}));
  // The circle key is the hex colour, a dash and the radius with six decimals; radius 5 gives a
  // 10-point square, twice the radius.
  EXPECT_TRUE(hasKey(Kind::Circle, "#FF0000-5.000000"));
  EXPECT_EQ(ZunoImageBuild::imageWithColor(gfx::Color::redColor(), 5.0), circle);
  EXPECT_EQ(circle->colorAtPoint({5, 5}), gfx::Color::redColor());
  // The corner of the bounding square lies outside the circle and stays transparent.
  EXPECT_EQ(circle->colorAtPoint({0.2, 0.2}).alpha8(), 0);
  // No radius, no picture.
  EXPECT_EQ(ZunoImageBuild::imageWithColor(gfx::Color::redColor(), 0.0), nullptr);
  EXPECT_EQ(ZunoImageBuild::imageWithColor(gfx::Color::redColor(), -3.0), nullptr);
  // A bordered circle with zero radius is rejected as well.
  EXPECT_EQ(ZunoImageBuild::imageWithColor(gfx::Color::redColor(), gfx::Color::blueColor(), 0),
            nullptr);

  // The border colour tells bordered circles apart.
  auto blueRim = ZunoImageBuild::imageWithColor(gfx::Color::redColor(), gfx::Color::blueColor(), 6);
  auto greenRim =
      ZunoImageBuild::imageWithColor(gfx::Color::redColor(), gfx::Color::greenColor(), 6);
  ASSERT_TRUE(blueRim && greenRim);
  EXPECT_NE(blueRim, greenRim);
  // The top-centre pixel at x 6 of the radius-6 circle lies on the rim, so its blue channel is
  // full.
  EXPECT_EQ(blueRim->colorAtPoint({6, 0.5}).blue8(), 255);
}

TEST(BuiltImages, DefaultTVPlaceholder) {
  KitTestEnvironment env;
  auto standard = ZunoImageBuild::defaultTVImageWithSize({0, 0});
  ASSERT_TRUE(standard);
  EXPECT_EQ(standard->size(), (gfx::Size{160, 90}));
  // A zero size falls back to the 160 x 90 default, and the key writes the size in braces.
  EXPECT_TRUE(hasKey(Kind::DefaultTV, "{160, 90}"));
  EXPECT_EQ(ZunoImageBuild::defaultTVImageWithSize({160, 90}), standard);
  // Background grey at the edges, the icon in the middle (63, 29.5, 34 x 31).
  EXPECT_EQ(standard->colorAtPoint({2, 2}).red8(), 246);
  // x 64.5 lies inside the icon's horizontal span of 63 to 97, while x 60 lies left of it and
  // shows background.
  EXPECT_NE(standard->colorAtPoint({64.5, 45}), standard->colorAtPoint({2, 2}));
  EXPECT_EQ(standard->colorAtPoint({60, 45}), standard->colorAtPoint({2, 2}));

  auto small = ZunoImageBuild::defaultTVImageWithSize({30, 30});
  ASSERT_TRUE(small);
  EXPECT_EQ(small->size(), (gfx::Size{30, 30}));
  EXPECT_TRUE(hasKey(Kind::DefaultTV, "{30, 30}"));
  auto odd = ZunoImageBuild::defaultTVImageWithSize({25.5, 0});
  ASSERT_TRUE(odd);
  // Only the zero height is replaced: 25.5 x 0 becomes 25.5 x 90, and the key keeps the fractional
  // width.
  EXPECT_TRUE(hasKey(Kind::DefaultTV, "{25.5, 90}"));
  // A negative width gives no image.
  EXPECT_EQ(ZunoImageBuild::defaultTVImageWithSize({-5, 10}), nullptr);
}

TEST(BuiltImages, CornerPiecesClampTheirRadius) {
  KitTestEnvironment env;
  auto four = ZunoImageBuild::concernImageWithColor(gfx::Color::redColor(), {40, 20}, 50);
  ASSERT_TRUE(four);
  // The radius of 50 is clamped to 10, half of the 20-point height, the smaller side, and the
  // clamped value goes into the key.
  EXPECT_TRUE(hasKey(Kind::Corner, "{40, 20}concern#FF0000-10.000000"));
  // Corners filled, middle clear.
  EXPECT_EQ(four->colorAtPoint({0.5, 0.5}).red8(), 255);
  EXPECT_EQ(four->colorAtPoint({39.5, 19.5}).red8(), 255);
  EXPECT_EQ(four->colorAtPoint({20, 10}).alpha8(), 0);

  auto thin = ZunoImageBuild::concernImageWithColor(gfx::Color::redColor(), {0, 30}, 5);
  ASSERT_TRUE(thin);
  // A zero width becomes 10, twice the requested radius of 5, and the key then records radius 0,
  // so the top-left pixel stays clear.
  EXPECT_EQ(thin->size(), (gfx::Size{10, 30}));
  EXPECT_TRUE(hasKey(Kind::Corner, "{10, 30}concern#FF0000-0.000000"));
  EXPECT_EQ(thin->colorAtPoint({0.5, 0.5}).alpha8(), 0);

  auto top = ZunoImageBuild::concernImageWithColorTop(gfx::Color::redColor(), {40, 0}, 8);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->size(), (gfx::Size{40, 5}));
  // The top variant turns a zero height into 5 and also stores radius 0, under the topConcern
  // marker.
  EXPECT_TRUE(hasKey(Kind::TopCorner, "{40, 5}topConcern#FF0000-0.000000"));
  EXPECT_EQ(top->colorAtPoint({0.5, 0.5}).alpha8(), 0);

  auto topOnly = ZunoImageBuild::concernImageWithColorTop(gfx::Color::redColor(), {40, 20}, 8);
  ASSERT_TRUE(topOnly);
  // With a real size only the top corners are filled: top-left is red, bottom-left is clear.
  EXPECT_EQ(topOnly->colorAtPoint({0.5, 0.5}).red8(), 255);
  EXPECT_EQ(topOnly->colorAtPoint({0.5, 19.5}).alpha8(), 0);

  auto rimmed = ZunoImageBuild::concernImageWithColor(gfx::Color::whiteColor(),
                                                      gfx::Color::blueColor(), {40, 20}, 6);
  ASSERT_TRUE(rimmed);
  // The bordered corner piece draws its blue rim along the top edge.
  EXPECT_EQ(rimmed->colorAtPoint({20, 0.2}).blue8(), 255);
  // A negative radius gives no image.
  EXPECT_EQ(ZunoImageBuild::concernImageWithColor(gfx::Color::redColor(), {40, 20}, -1), nullptr);
}

TEST(BuiltImages, MemoryWarningEmptiesEveryCache) {
  KitTestEnvironment env;
  ZunoImageBuild::imageWithColor(gfx::Color::redColor(), 4.0);
  ZunoImageBuild::imageWithColor(gfx::Color::redColor(), gfx::Color::blueColor(), 4);
  auto before = ZunoImageBuild::defaultTVImageWithSize({50, 50});
  ZunoImageBuild::concernImageWithColor(gfx::Color::redColor(), {20, 20}, 4);
  ZunoImageBuild::concernImageWithColor(gfx::Color::redColor(), gfx::Color::blueColor(), {20, 20},
                                        4);
  ZunoImageBuild::concernImageWithColorTop(gfx::Color::redColor(), {20, 20}, 4);
  // One entry for each of the six cache kinds, all filled by the calls above.
  const Kind kinds[] = {Kind::Circle, Kind::CircleBorder, Kind::DefaultTV,
                        Kind::Corner, Kind::CornerBorder, Kind::TopCorner};
  for (Kind kind : kinds)
    EXPECT_GT(ZunoImageBuild::cacheCount(kind), 0u);
  ui::Application::shared().receiveMemoryWarning();
  // Counts are read only after drain, so any work the warning queued has run.
  env.drain();
  for (Kind kind : kinds)
    EXPECT_EQ(ZunoImageBuild::cacheCount(kind), 0u);
  auto after = ZunoImageBuild::defaultTVImageWithSize({50, 50});
  // A rebuilt placeholder is a new object, and it is cached again at once.
  EXPECT_NE(after, before);
  EXPECT_EQ(ZunoImageBuild::defaultTVImageWithSize({50, 50}), after);
}

TEST(BuiltImages, PlaceholderCacheIsBoundedByCost) {
  KitTestEnvironment env;
  // Start from empty caches so entries from earlier tests do not count against the budget.
  ui::Application::shared().receiveMemoryWarning();
  env.drain();
  // Widths 41 to 70 give thirty distinct keys.
  for (int i = 1; i <= 30; ++i)
    ZunoImageBuild::defaultTVImageWithSize({40.0 + i, 40});
  // Each entry costs the icon's pixels (34 x 31 at 2x = 4216): nine fit under 40000.
  EXPECT_EQ(ZunoImageBuild::cacheCount(Kind::DefaultTV), 9u);
}

TEST(BuiltImages, CompressPhotoStepsDownTheQuality) {
  KitTestEnvironment env;
  auto photo = ZunoImageBuild::defaultTVImageWithSize({0, 0});
  ASSERT_TRUE(photo);
  const auto best = photo->encodeJPEG(1.0);
  // A budget equal to the quality-1.0 encoding's size is met at once, so the best encoding comes
  // back unchanged.
  EXPECT_EQ(ZunoImageBuild::compressPhoto(*photo, static_cast<int64_t>(best.size())), best);
  // A zero budget fits nothing, and the result is the quality-0.1 encoding.
  EXPECT_EQ(ZunoImageBuild::compressPhoto(*photo, 0), photo->encodeJPEG(0.1));
  const auto mid = photo->encodeJPEG(0.5);
  const auto fitted = ZunoImageBuild::compressPhoto(*photo, static_cast<int64_t>(mid.size()));
  EXPECT_LE(fitted.size(), mid.size());
  // The lower bound is the 0.5 size only when the 0.6 encoding is no larger than it; otherwise the
  // bound is 0.
  EXPECT_GE(fitted.size(), photo->encodeJPEG(0.6).size() > mid.size() ? 0u : mid.size());

  auto stretch = ZunoImageBuild::resizableImageWithLeft(photo, 10, 5);
  ASSERT_TRUE(stretch);
  // Insets are top 5, left 10, bottom 90 - 5 - 1 = 84 and right 160 - 10 - 1 = 149, leaving a
  // one-point stretch strip in the 160 x 90 placeholder.
  EXPECT_EQ(stretch->capInsets(), (gfx::EdgeInsets{5, 10, 84, 149}));
}

}  // namespace
