#include "platform/host/SoftwareTarget.h"
#include "platform/host/TileCoverage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

namespace {

using host::PixelFrame;
using host::PixelRect;
using host::VideoQuad;

// A window of 40 x 30 pixels in memory, the layer of 20 x 20 at (10, 5) in it. The fixture
// keeps the layer's and the sprites' pixels, as the compositor does, and says what changed.
class SoftwareTargetTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 40, kHeight = 30, kLayer = 20, kX = 10, kY = 5;

  SoftwareTargetTest()
      : window_(size_t(kWidth) * kHeight, 0x00ff00ffu),
        layer_(size_t(kLayer) * kLayer, 0),
        target_([this] { return frame_; },
                [this](const std::vector<PixelRect>& places) { flushed_.push_back(places); }) {
    frame_ = PixelFrame{reinterpret_cast<uint8_t*>(window_.data()), kWidth * 4, kWidth, kHeight};
    target_.setPlacement(gfx::Rect(kX, kY, kLayer, kLayer));
    EXPECT_TRUE(target_.resizeLayers(kLayer, kLayer));
    tiles_.reset(kLayer, kLayer);
  }

  static gfx::Rect asRect(const PixelRect& r) { return gfx::Rect(r.x, r.y, r.width, r.height); }

  // Paints the layer's `rect` with the premultiplied `pixel` and hands it over with which of its
  // squares hold anything, as the compositor does.
  void paintLayer(const PixelRect& rect, uint32_t pixel) {
    for (int y = rect.y; y < rect.y + rect.height; ++y)
      std::fill_n(&layer_[size_t(y) * kLayer + size_t(rect.x)], rect.width, pixel);
    tiles_.mark(layer_.data(), kLayer, rect);
    target_.updateLayer(0, gfx::Region(asRect(rect)),
                        reinterpret_cast<const uint8_t*>(layer_.data()), kLayer * 4, tiles_);
    changed_.add(asRect(rect));
  }

  // Sprite `id` of `width` x `height` of `pixel`, or only `part` of it changed to `pixel`.
  bool giveSprite(uint64_t id,
                  int width,
                  int height,
                  uint32_t pixel,
                  std::optional<PixelRect> part = std::nullopt) {
    auto& memory = sprites_[id];
    if (!part) {
      memory.assign(size_t(width) * height, pixel);
      part = PixelRect{0, 0, width, height};
    } else {
      for (int y = part->y; y < part->y + part->height; ++y)
        std::fill_n(&memory[size_t(y) * width + size_t(part->x)], part->width, pixel);
    }
    return target_.updateSprite(id, width, height, reinterpret_cast<const uint8_t*>(memory.data()),
                                width * 4, *part);
  }

  // Shows `videos`, then `sprites`, then the layer, with what was handed since the last showing
  // and `places` (layer pixels) as what changed.
  void show(const std::vector<VideoQuad>& videos,
            const std::vector<host::SpriteQuad>& sprites,
            const std::vector<PixelRect>& places = {}) {
    std::vector<host::ShownItem> items;
    for (const auto& q : sprites)
      items.push_back(host::ShownItem::ofSprite(q));
    items.push_back(host::ShownItem::ofLayer(0));
    for (const auto& p : places)
      changed_.add(asRect(p));
    target_.show(videos, items, changed_);
    changed_.clear();
  }

  // Hands slot 0 a picture of `width` x `height` of one colour.
  bool giveVideo(int width, int height, uint8_t y, uint8_t u, uint8_t v) {
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    ys_.assign(size_t(width) * height, y);
    us_.assign(size_t(cw) * ch, u);
    vs_.assign(size_t(cw) * ch, v);
    return target_.updateVideo(0, {width, height, ys_.data(), us_.data(), vs_.data(), width, cw});
  }

  // The picture filling the layer's left half.
  static VideoQuad leftHalf(int width, int height) {
    return {0, gfx::Rect(0, 0, width, height), gfx::Rect(0, 0, kLayer / 2, kLayer),
            gfx::Rect(0, 0, kLayer / 2, kLayer)};
  }

  uint32_t at(int x, int y) const { return window_[size_t(y) * kWidth + size_t(x)] & 0xffffffu; }

  static bool near(uint32_t pixel, int r, int g, int b) {
    return std::abs(int((pixel >> 16) & 0xff) - r) <= 2 &&
           std::abs(int((pixel >> 8) & 0xff) - g) <= 2 && std::abs(int(pixel & 0xff) - b) <= 2;
  }

  std::vector<uint32_t> window_;
  std::vector<uint32_t> layer_;
  host::TileCoverage tiles_;
  std::map<uint64_t, std::vector<uint32_t>> sprites_;
  gfx::Region changed_;
  std::optional<PixelFrame> frame_;
  std::vector<std::vector<PixelRect>> flushed_;
  std::vector<uint8_t> ys_, us_, vs_;
  host::SoftwareTarget target_;
};

TEST_F(SoftwareTargetTest, ComposesBlackThePicturesAndTheLayerBlendedOverThem) {
  // Widths a converter reads in runs of and widths it does not.
  for (const int width : {32, 30, 7}) {
    SCOPED_TRACE(width);
    ASSERT_TRUE(giveVideo(width, 20, 126, 128, 128));  // grey, 128 once converted
    paintLayer({0, 0, kLayer, kLayer}, 0);
    paintLayer({5, 0, 10, 10}, 0x80800000u);  // red at half coverage
    show({leftHalf(width, 20)}, {});
    EXPECT_EQ(at(0, 0), 0u) << "the bars beside the layer are black";
    EXPECT_EQ(at(kX + 15, kY + 15), 0u) << "no picture there";
    EXPECT_TRUE(near(at(kX + 2, kY + 15), 128, 128, 128)) << std::hex << at(kX + 2, kY + 15);
    EXPECT_TRUE(near(at(kX + 7, kY + 2), 128 + 64, 64, 64)) << std::hex << at(kX + 7, kY + 2);
    EXPECT_TRUE(near(at(kX + 12, kY + 2), 128, 0, 0)) << std::hex << at(kX + 12, kY + 2);
  }
}

TEST_F(SoftwareTargetTest, OnlyWhatChangedIsDrawnAndHandedToTheDisplay) {
  ASSERT_TRUE(giveVideo(16, 16, 126, 128, 128));
  show({leftHalf(16, 16)}, {});
  ASSERT_EQ(flushed_.size(), 1u);
  EXPECT_EQ(flushed_.back(), (std::vector<PixelRect>{{0, 0, kWidth, kHeight}}))
      << "a first showing draws the whole window";
  const uint64_t scaled = target_.pixelsScaled();

  // A change of the layer alone beside the picture: that place, nothing scaled again.
  paintLayer({12, 3, 4, 2}, 0xff0000ffu);
  show({leftHalf(16, 16)}, {});
  ASSERT_EQ(flushed_.size(), 2u);
  EXPECT_EQ(flushed_.back(), (std::vector<PixelRect>{{kX + 12, kY + 3, 4, 2}}));
  EXPECT_EQ(target_.pixelsScaled(), scaled);
  EXPECT_EQ(at(kX + 13, kY + 4), 0x0000ffu);
  // Over the picture: the picture again under that place alone, the layer blended over it.
  paintLayer({2, 3, 4, 2}, 0x80000080u);
  show({leftHalf(16, 16)}, {});
  ASSERT_EQ(flushed_.size(), 3u);
  EXPECT_EQ(flushed_.back(), (std::vector<PixelRect>{{kX + 2, kY + 3, 4, 2}}));
  EXPECT_EQ(target_.pixelsScaled(), scaled + 4 * 2);
  EXPECT_TRUE(near(at(kX + 3, kY + 4), 64, 64, 64 + 128)) << std::hex << at(kX + 3, kY + 4);
  paintLayer({2, 3, 4, 2}, 0);

  // A new picture: its place, the layer still over it.
  window_[size_t(kY + 1) * kWidth + kX + 1] = 0;
  ASSERT_TRUE(giveVideo(16, 16, 235, 128, 128));
  show({leftHalf(16, 16)}, {}, {{0, 0, kLayer / 2, kLayer}});
  ASSERT_EQ(flushed_.size(), 4u);
  EXPECT_EQ(flushed_.back(), (std::vector<PixelRect>{{kX, kY, kLayer / 2, kLayer}}));
  EXPECT_TRUE(near(at(kX + 1, kY + 1), 255, 255, 255)) << std::hex << at(kX + 1, kY + 1);

  // The picture gone from the screen: its place goes back to black.
  show({}, {}, {{0, 0, kLayer / 2, kLayer}});
  ASSERT_EQ(flushed_.size(), 5u);
  EXPECT_EQ(flushed_.back(), (std::vector<PixelRect>{{kX, kY, kLayer / 2, kLayer}}));
  EXPECT_EQ(at(kX + 1, kY + 1), 0u);

  // Another window surface (a resize): all of it again.
  std::vector<uint32_t> other(size_t(kWidth) * kHeight, 0x00ff00ffu);
  frame_ = PixelFrame{reinterpret_cast<uint8_t*>(other.data()), kWidth * 4, kWidth, kHeight};
  show({}, {});
  ASSERT_EQ(flushed_.size(), 6u);
  EXPECT_EQ(flushed_.back(), (std::vector<PixelRect>{{0, 0, kWidth, kHeight}}));
  EXPECT_EQ(other[size_t(kY + 3) * kWidth + kX + 13] & 0xffffffu, 0x0000ffu);

  // Nothing changed: nothing drawn or handed over.
  show({}, {});
  EXPECT_EQ(flushed_.size(), 6u);
}

TEST_F(SoftwareTargetTest, SpritesGoBetweenThePicturesAndTheLayerAndMoveByTheirPlacesAlone) {
  paintLayer({0, 0, kLayer, kLayer}, 0);
  paintLayer({0, 0, 4, 4}, 0xff0000ffu);  // blue over everything in the corner
  ASSERT_TRUE(giveSprite(7, 4, 4, 0xffffffffu));
  // At half alpha over black; cut by its clip to its top half; under the layer at the corner.
  show({}, {{7, 2, 2, {0, 0, kLayer, 4}, 0.5}}, {{2, 2, 4, 2}});
  EXPECT_EQ(at(kX + 1, kY + 1), 0x0000ffu) << "the layer is over the sprite";
  EXPECT_TRUE(near(at(kX + 5, kY + 3), 128, 128, 128)) << std::hex << at(kX + 5, kY + 3);
  EXPECT_EQ(at(kX + 5, kY + 4), 0u) << "cut by its clip";
  EXPECT_EQ(at(kX + 6, kY + 3), 0u) << "past its right edge";

  // Moved: where it was and where it is, nothing else.
  show({}, {{7, 10, 10, {0, 0, kLayer, kLayer}, 1}}, {{10, 10, 4, 4}, {2, 2, 4, 2}});
  EXPECT_EQ(flushed_.back(),
            (std::vector<PixelRect>{{kX + 10, kY + 10, 4, 4}, {kX + 2, kY + 2, 4, 2}}));
  EXPECT_EQ(at(kX + 5, kY + 3), 0u);
  EXPECT_EQ(at(kX + 12, kY + 12), 0xffffffu);

  // Unchanged, nothing to hand over; dropped, its place goes back to black.
  const size_t flushes = flushed_.size();
  show({}, {{7, 10, 10, {0, 0, kLayer, kLayer}, 1}});
  EXPECT_EQ(flushed_.size(), flushes);
  target_.dropSprite(7);
  show({}, {}, {{10, 10, 4, 4}});
  EXPECT_EQ(flushed_.back(), (std::vector<PixelRect>{{kX + 10, kY + 10, 4, 4}}));
  EXPECT_EQ(at(kX + 12, kY + 12), 0u);
  EXPECT_FALSE(target_.updateSprite(8, 0, 4, nullptr, 0, {0, 0, 0, 4}));
}

// Layers and sprites are blended in the order given, place by place: a sprite between two
// layers is over the first and under the second, wherever they overlap.
TEST_F(SoftwareTargetTest, LayersAndSpritesAreBlendedInTheOrderGiven) {
  std::vector<uint32_t> upper(size_t(kLayer) * kLayer, 0);
  for (int y = 0; y < 4; ++y)
    std::fill_n(&upper[size_t(y) * kLayer], kLayer, 0xff00ff00u);  // a green bar along the top
  host::TileCoverage upperTiles;
  upperTiles.reset(kLayer, kLayer);
  upperTiles.mark(upper.data(), kLayer, {0, 0, kLayer, kLayer});
  target_.updateLayer(1, gfx::Region(gfx::Rect(0, 0, kLayer, kLayer)),
                      reinterpret_cast<const uint8_t*>(upper.data()), kLayer * 4, upperTiles);
  paintLayer({0, 0, kLayer, kLayer}, 0);
  paintLayer({0, 0, 8, kLayer}, 0x80800000u);  // red at half coverage down the left
  ASSERT_TRUE(giveSprite(7, 6, 6, 0xffffffffu));
  const std::vector<host::ShownItem> items = {
      host::ShownItem::ofLayer(0), host::ShownItem::ofSprite({7, 2, 2, {0, 0, kLayer, kLayer}, 1}),
      host::ShownItem::ofLayer(1)};
  target_.show({}, items, gfx::Region(gfx::Rect(0, 0, kLayer, kLayer)));
  EXPECT_EQ(at(kX + 4, kY + 2), 0x00ff00u) << "the upper layer over the sprite";
  EXPECT_EQ(at(kX + 4, kY + 6), 0xffffffu) << "the sprite over the lower layer";
  EXPECT_TRUE(near(at(kX + 4, kY + 12), 128, 0, 0)) << std::hex << at(kX + 4, kY + 12);
  EXPECT_EQ(at(kX + 10, kY + 2), 0x00ff00u);
  // The upper layer gone: what it covered shows.
  target_.dropLayer(1);
  target_.show({}, {items[0], items[1]}, gfx::Region(gfx::Rect(0, 0, kLayer, 4)));
  EXPECT_EQ(at(kX + 4, kY + 2), 0xffffffu);
  EXPECT_EQ(at(kX + 10, kY + 2), 0u);
}

TEST_F(SoftwareTargetTest, AFadedSpriteShowsItsNewestPixelsAtItsNewestAlpha) {
  // Each step must show what was handed over last at the alpha given last, never pixels or a
  // fade from a step before.
  paintLayer({0, 0, kLayer, kLayer}, 0);
  const struct {
    const char* what;
    uint32_t pixel;  // opaque grey, handed over anew where it differs from the step before
    double alpha;
    int level;  // over black
  } steps[] = {
      {"white at the overlay's opacity", 0xffffffffu, 0.8, 204},
      {"new pixels at the same alpha", 0xff808080u, 0.8, 102},
      {"the same pixels fading further", 0xff808080u, 0.5, 64},
      {"shown whole", 0xff808080u, 1.0, 128},
      {"faded again", 0xff808080u, 0.5, 64},
      {"new pixels while faded", 0xffffffffu, 0.5, 128},
  };
  uint32_t handed = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.pixel != handed) {
      ASSERT_TRUE(giveSprite(7, 4, 4, step.pixel));
      handed = step.pixel;
    }
    show({}, {{7, 2, 2, {0, 0, kLayer, kLayer}, step.alpha}}, {{2, 2, 4, 4}});
    EXPECT_TRUE(near(at(kX + 3, kY + 3), step.level, step.level, step.level))
        << std::hex << at(kX + 3, kY + 3);
  }
  // Grown while faded: all of it faded.
  ASSERT_TRUE(giveSprite(7, 8, 8, 0xffffffffu));
  show({}, {{7, 2, 2, {0, 0, kLayer, kLayer}, 0.5}}, {{2, 2, 8, 8}});
  EXPECT_TRUE(near(at(kX + 9, kY + 9), 128, 128, 128)) << std::hex << at(kX + 9, kY + 9);
}

TEST_F(SoftwareTargetTest, ASpriteChangedInPartShowsAndHandsOverThatPartAlone) {
  paintLayer({0, 0, kLayer, kLayer}, 0);
  for (const double alpha : {1.0, 0.5}) {
    SCOPED_TRACE(alpha);
    ASSERT_TRUE(giveSprite(7, 8, 6, 0xffffffffu));  // 8 x 6, white
    show({}, {{7, 4, 4, {0, 0, kLayer, kLayer}, alpha}}, {{4, 4, 8, 6}});
    // Its middle turns grey, and only that part is said to have changed.
    ASSERT_TRUE(giveSprite(7, 8, 6, 0xff808080u, PixelRect{3, 2, 3, 2}));
    show({}, {{7, 4, 4, {0, 0, kLayer, kLayer}, alpha}}, {{7, 6, 3, 2}});
    EXPECT_EQ(flushed_.back(), (std::vector<PixelRect>{{kX + 7, kY + 6, 3, 2}}));
    const int white = int(std::lround(255 * alpha)), grey = int(std::lround(128 * alpha));
    EXPECT_TRUE(near(at(kX + 8, kY + 7), grey, grey, grey)) << std::hex << at(kX + 8, kY + 7);
    EXPECT_TRUE(near(at(kX + 4, kY + 4), white, white, white)) << std::hex << at(kX + 4, kY + 4);
    EXPECT_TRUE(near(at(kX + 11, kY + 9), white, white, white));
    // Two parts changed before one showing: both.
    ASSERT_TRUE(giveSprite(7, 8, 6, 0xff808080u, PixelRect{0, 0, 1, 1}));
    ASSERT_TRUE(giveSprite(7, 8, 6, 0xff808080u, PixelRect{7, 5, 1, 1}));
    show({}, {{7, 4, 4, {0, 0, kLayer, kLayer}, alpha}}, {{4, 4, 1, 1}, {11, 9, 1, 1}});
    EXPECT_TRUE(near(at(kX + 4, kY + 4), grey, grey, grey)) << std::hex << at(kX + 4, kY + 4);
    EXPECT_TRUE(near(at(kX + 11, kY + 9), grey, grey, grey)) << std::hex << at(kX + 11, kY + 9);
  }
}

// The pixels of a sprite are read where they were handed over, as they are there at each
// showing: a sprite that grows anew in other memory is looked at whole.
TEST_F(SoftwareTargetTest, ASpriteIsReadWhereItsPixelsAreKept) {
  paintLayer({0, 0, kLayer, kLayer}, 0);
  std::vector<uint32_t> memory(16, 0);
  memory[5] = 0xffffffffu;
  const auto bytes = [&] { return reinterpret_cast<const uint8_t*>(memory.data()); };
  ASSERT_TRUE(target_.updateSprite(7, 4, 4, bytes(), 16, {0, 0, 4, 4}));
  show({}, {{7, 2, 2, {0, 0, kLayer, kLayer}, 1}}, {{2, 2, 4, 4}});
  EXPECT_EQ(at(kX + 3, kY + 3), 0xffffffu);
  EXPECT_EQ(at(kX + 4, kY + 4), 0u) << "clear there: not blended";
  // Changed in part where it was clear.
  memory[10] = 0xff0000ffu;
  ASSERT_TRUE(target_.updateSprite(7, 4, 4, bytes(), 16, {2, 2, 1, 1}));
  show({}, {{7, 2, 2, {0, 0, kLayer, kLayer}, 1}}, {{4, 4, 1, 1}});
  EXPECT_EQ(at(kX + 4, kY + 4), 0x0000ffu);
  // Other memory of another size: all of it is looked at, whatever part is said to change.
  std::vector<uint32_t> larger(64, 0xffffffffu);
  ASSERT_TRUE(target_.updateSprite(7, 8, 8, reinterpret_cast<const uint8_t*>(larger.data()), 32,
                                   {0, 0, 1, 1}));
  show({}, {{7, 2, 2, {0, 0, kLayer, kLayer}, 1}}, {{2, 2, 8, 8}});
  EXPECT_EQ(at(kX + 9, kY + 9), 0xffffffu);
}

TEST_F(SoftwareTargetTest, RefusesPicturesItCannotTakeAndShowsNothingWithoutAWindow) {
  std::vector<uint8_t> plane(4, 0);
  EXPECT_FALSE(target_.updateVideo(0, {0, 2, plane.data(), plane.data(), plane.data(), 0, 0}));
  EXPECT_FALSE(target_.updateVideo(0, {2, 2, nullptr, plane.data(), plane.data(), 2, 1}));
  EXPECT_FALSE(target_.updateVideo(0, {100000, 2, plane.data(), plane.data(), plane.data(), 2, 1}));
  frame_.reset();
  show({}, {}, {{0, 0, 4, 4}});
  EXPECT_TRUE(flushed_.empty());
}

// A window the layer's size with the target composing into it, and a grey picture (128 once
// converted) that fills it.
struct GreyWindow {
  int width, height;
  std::vector<uint32_t> window;
  std::vector<uint8_t> ys, us, vs;
  host::SoftwareTarget target;
  VideoQuad full;

  GreyWindow(int w, int h)
      : width(w),
        height(h),
        window(size_t(w) * h, 0),
        ys(size_t(w) * h, 126),
        us(size_t(w / 2) * (h / 2), 128),
        vs(us),
        target(
            [this] {
              return std::optional<PixelFrame>(
                  PixelFrame{reinterpret_cast<uint8_t*>(window.data()), width * 4, width, height});
            },
            nullptr),
        full{0, gfx::Rect(0, 0, w, h), gfx::Rect(0, 0, w, h), gfx::Rect(0, 0, w, h)} {
    EXPECT_TRUE(target.resizeLayers(w, h));
  }
  // A new picture, as a camera's come: the whole window is composed again.
  bool newPicture() {
    return target.updateVideo(0,
                              {width, height, ys.data(), us.data(), vs.data(), width, width / 2});
  }
};

}  // namespace

// A layer of several tiles over a picture that fills it: wherever the layer is clear the
// picture shows, wherever it holds something that is blended over it, however the layer's
// content came, went or was cut across tiles.
TEST(SoftwareTargetTiles, TheLayerIsBlendedWhereverItHoldsSomethingAndNowhereElse) {
  constexpr int kW = 100, kH = 70;  // tiles cut at both edges
  GreyWindow grey(kW, kH);
  auto& window = grey.window;
  auto& target = grey.target;
  std::vector<uint32_t> layer(size_t(kW) * kH, 0);  // what the layer holds, to check against
  // Which squares hold anything, looked at again where the layer is painted, as the compositor
  // does as it draws.
  host::TileCoverage tiles;
  tiles.reset(kW, kH);
  const auto paint = [&](const PixelRect& r, uint32_t pixel) {
    for (int y = r.y; y < r.y + r.height; ++y)
      std::fill_n(&layer[size_t(y) * kW + size_t(r.x)], r.width, pixel);
    tiles.mark(layer.data(), kW, r);
    target.updateLayer(0, gfx::Region(gfx::Rect(r.x, r.y, r.width, r.height)),
                       reinterpret_cast<const uint8_t*>(layer.data()), kW * 4, tiles);
  };
  struct Step {
    const char* what;
    PixelRect rect;
    uint32_t pixel;
  };
  const Step steps[] = {
      {"across four tiles", {20, 20, 30, 30}, 0xff0000ffu},
      {"a dot in an edge tile", {99, 69, 1, 1}, 0x80800000u},
      {"most of the first cleared, a corner left", {20, 20, 29, 29}, 0},
      {"the corner cleared too", {49, 49, 1, 1}, 0},
      {"everything at once", {0, 0, kW, kH}, 0x40004000u},
      {"all clear again", {0, 0, kW, kH}, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    paint(step.rect, step.pixel);
    ASSERT_TRUE(grey.newPicture());
    target.show({grey.full}, {host::ShownItem::ofLayer(0)}, gfx::Region(gfx::Rect(0, 0, kW, kH)));
    int off = 0;
    for (size_t i = 0; i < window.size(); ++i) {
      // Grey 128 under the premultiplied layer pixel.
      const uint32_t l = layer[i];
      const int a = int(l >> 24);
      for (int shift : {16, 8, 0}) {
        const int expected = int((l >> shift) & 0xff) + 128 * (255 - a) / 255;
        if (std::abs(int((window[i] >> shift) & 0xff) - expected) > 2)
          ++off;
      }
    }
    EXPECT_EQ(off, 0);
  }
}

// A sprite of several squares with something in a few of them, placed at offsets that do not
// fall on its squares, cut by clips and faded: wherever it holds something it is blended over
// the picture, wherever it is clear the picture shows.
TEST(SoftwareTargetTiles, ASpriteIsBlendedWhereverItHoldsSomethingWhereverItIsPlaced) {
  constexpr int kW = 120, kH = 90, kSw = 70, kSh = 50;
  GreyWindow grey(kW, kH);
  auto& window = grey.window;
  auto& target = grey.target;
  // A block across four of its squares, a dot in its far corner, the rest clear.
  std::vector<uint32_t> sprite(size_t(kSw) * kSh, 0);
  for (int y = 20; y < 44; ++y)
    for (int x = 25; x < 40; ++x)
      sprite[size_t(y) * kSw + size_t(x)] = 0xff0000ffu;
  sprite[size_t(kSh - 1) * kSw + kSw - 1] = 0x80800000u;
  ASSERT_TRUE(target.updateSprite(3, kSw, kSh, reinterpret_cast<const uint8_t*>(sprite.data()),
                                  kSw * 4, {0, 0, kSw, kSh}));
  const struct {
    const char* what;
    int x, y;
    PixelRect clip;
    double alpha;
  } cases[] = {
      {"at an odd offset", 13, 9, {0, 0, kW, kH}, 1.0},
      {"cut through the block and the squares", 41, 30, {50, 0, 40, 70}, 1.0},
      {"faded, partly out of the window", 61, 45, {0, 0, kW, kH}, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(grey.newPicture());
    target.show({grey.full}, {host::ShownItem::ofSprite({3, c.x, c.y, c.clip, c.alpha})},
                gfx::Region(gfx::Rect(0, 0, kW, kH)));
    int off = 0;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const int sx = x - c.x, sy = y - c.y;
        const bool inside = sx >= 0 && sy >= 0 && sx < kSw && sy < kSh && x >= c.clip.x &&
                            y >= c.clip.y && x < c.clip.x + c.clip.width &&
                            y < c.clip.y + c.clip.height;
        const uint32_t s = inside ? sprite[size_t(sy) * kSw + size_t(sx)] : 0;
        const double a = double(s >> 24) / 255 * c.alpha;
        for (int shift : {16, 8, 0}) {
          const double expected = double((s >> shift) & 0xff) * c.alpha + 128 * (1 - a);
          if (std::abs(double((window[size_t(y) * kW + size_t(x)] >> shift) & 0xff) - expected) >
              2.5)
            ++off;
        }
      }
    }
    EXPECT_EQ(off, 0);
  }
}

// A single pixel that is not clear, at every column of a picture whose last square is cut (and
// in every alpha and colour byte): its square, and only its square, holds something; cleared
// again, none does.
TEST(TileCoverageTest, OnePixelAnywhereMarksItsSquareAlone) {
  constexpr int kW = 100, kH = 70, kRow = 40;
  constexpr int kTile = host::TileCoverage::kTile;
  std::vector<uint32_t> pixels(size_t(kW) * kH, 0);
  for (uint32_t pixel : {0x01000000u, 0x00000001u, 0x00010000u}) {
    for (int x = 0; x < kW; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << std::hex << pixel << std::dec << " at " << x);
      host::TileCoverage tiles;
      tiles.reset(kW, kH);
      pixels[size_t(kRow) * kW + size_t(x)] = pixel;
      tiles.mark(pixels.data(), kW, {0, 0, kW, kH});
      std::vector<PixelRect> runs;
      tiles.forEachRun({0, 0, kW, kH}, [&](const PixelRect& run) { runs.push_back(run); });
      const int x0 = x / kTile * kTile;
      ASSERT_EQ(runs.size(), 1u);
      EXPECT_EQ(runs[0].x, x0);
      EXPECT_EQ(runs[0].y, kRow / kTile * kTile);
      EXPECT_EQ(runs[0].width, std::min(kW, x0 + kTile) - x0);
      EXPECT_EQ(runs[0].height, kTile);
      pixels[size_t(kRow) * kW + size_t(x)] = 0;
      tiles.mark(pixels.data(), kW, {x, kRow, 1, 1});
      EXPECT_FALSE(tiles.holdsAnything());
    }
  }
}
