#include "platform/host/SoftwareTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using host::PixelFrame;
using host::PixelRect;
using host::VideoQuad;

// A window of 40 x 30 pixels in memory, the layer of 20 x 20 at (10, 5) in it.
class SoftwareTargetTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 40, kHeight = 30, kLayer = 20, kX = 10, kY = 5;

  SoftwareTargetTest()
      : window_(size_t(kWidth) * kHeight, 0x00ff00ffu),
        target_([this] { return frame_; },
                [this](const std::vector<PixelRect>& places) { flushed_.push_back(places); }) {
    frame_ = PixelFrame{reinterpret_cast<uint8_t*>(window_.data()), kWidth * 4, kWidth, kHeight};
    target_.setPlacement(gfx::Rect(kX, kY, kLayer, kLayer));
    EXPECT_TRUE(target_.resizeLayer(kLayer, kLayer));
  }

  // Hands the layer `rect` filled with the premultiplied `pixel`.
  void paintLayer(const PixelRect& rect, uint32_t pixel) {
    std::vector<uint32_t> pixels(size_t(rect.width) * rect.height, pixel);
    target_.updateLayer(rect, reinterpret_cast<const uint8_t*>(pixels.data()), rect.width * 4);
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
    target_.show({leftHalf(width, 20)}, {});
    EXPECT_EQ(at(0, 0), 0u) << "the bars beside the layer are black";
    EXPECT_EQ(at(kX + 15, kY + 15), 0u) << "no picture there";
    EXPECT_TRUE(near(at(kX + 2, kY + 15), 128, 128, 128)) << std::hex << at(kX + 2, kY + 15);
    EXPECT_TRUE(near(at(kX + 7, kY + 2), 128 + 64, 64, 64)) << std::hex << at(kX + 7, kY + 2);
    EXPECT_TRUE(near(at(kX + 12, kY + 2), 128, 0, 0)) << std::hex << at(kX + 12, kY + 2);
  }
}

TEST_F(SoftwareTargetTest, OnlyWhatChangedIsDrawnAndHandedToTheDisplay) {
  ASSERT_TRUE(giveVideo(16, 16, 126, 128, 128));
  target_.show({leftHalf(16, 16)}, {});
  ASSERT_EQ(flushed_.size(), 1u);
  EXPECT_EQ(flushed_.back(), (std::vector<PixelRect>{{0, 0, kWidth, kHeight}}))
      << "a first showing draws the whole window";
  const uint64_t scaled = target_.pixelsScaled();

  // A change of the layer alone beside the picture: that place, nothing scaled again.
  paintLayer({12, 3, 4, 2}, 0xff0000ffu);
  target_.show({leftHalf(16, 16)}, {});
  ASSERT_EQ(flushed_.size(), 2u);
  EXPECT_EQ(flushed_.back(), (std::vector<PixelRect>{{kX + 12, kY + 3, 4, 2}}));
  EXPECT_EQ(target_.pixelsScaled(), scaled);
  EXPECT_EQ(at(kX + 13, kY + 4), 0x0000ffu);
  // Over the picture: the picture again under that place alone, the layer blended over it.
  paintLayer({2, 3, 4, 2}, 0x80000080u);
  target_.show({leftHalf(16, 16)}, {});
  ASSERT_EQ(flushed_.size(), 3u);
  EXPECT_EQ(flushed_.back(), (std::vector<PixelRect>{{kX + 2, kY + 3, 4, 2}}));
  EXPECT_EQ(target_.pixelsScaled(), scaled + 4 * 2);
  EXPECT_TRUE(near(at(kX + 3, kY + 4), 64, 64, 64 + 128)) << std::hex << at(kX + 3, kY + 4);
  paintLayer({2, 3, 4, 2}, 0);

  // A new picture: its place, the layer still over it.
  window_[size_t(kY + 1) * kWidth + kX + 1] = 0;
  ASSERT_TRUE(giveVideo(16, 16, 235, 128, 128));
  target_.show({leftHalf(16, 16)}, {});
  ASSERT_EQ(flushed_.size(), 4u);
  EXPECT_EQ(flushed_.back(), (std::vector<PixelRect>{{kX, kY, kLayer / 2, kLayer}}));
  EXPECT_TRUE(near(at(kX + 1, kY + 1), 255, 255, 255)) << std::hex << at(kX + 1, kY + 1);

  // The picture gone from the screen: its place goes back to black.
  target_.show({}, {});
  ASSERT_EQ(flushed_.size(), 5u);
  EXPECT_EQ(flushed_.back(), (std::vector<PixelRect>{{kX, kY, kLayer / 2, kLayer}}));
  EXPECT_EQ(at(kX + 1, kY + 1), 0u);

  // Another window surface (a resize): all of it again.
  std::vector<uint32_t> other(size_t(kWidth) * kHeight, 0x00ff00ffu);
  frame_ = PixelFrame{reinterpret_cast<uint8_t*>(other.data()), kWidth * 4, kWidth, kHeight};
  target_.show({}, {});
  ASSERT_EQ(flushed_.size(), 6u);
  EXPECT_EQ(flushed_.back(), (std::vector<PixelRect>{{0, 0, kWidth, kHeight}}));
  EXPECT_EQ(other[size_t(kY + 3) * kWidth + kX + 13] & 0xffffffu, 0x0000ffu);
}

TEST_F(SoftwareTargetTest, SpritesGoBetweenThePicturesAndTheLayerAndMoveByTheirPlacesAlone) {
  paintLayer({0, 0, kLayer, kLayer}, 0);
  paintLayer({0, 0, 4, 4}, 0xff0000ffu);               // blue over everything in the corner
  const std::vector<uint32_t> white(16, 0xffffffffu);  // 4 x 4
  ASSERT_TRUE(target_.updateSprite(7, 4, 4, reinterpret_cast<const uint8_t*>(white.data()), 16));
  // At half alpha over black; cut by its clip to its top half; under the layer at the corner.
  target_.show({}, {{7, 2, 2, {0, 0, kLayer, 4}, 0.5}});
  EXPECT_EQ(at(kX + 1, kY + 1), 0x0000ffu) << "the layer is over the sprite";
  EXPECT_TRUE(near(at(kX + 5, kY + 3), 128, 128, 128)) << std::hex << at(kX + 5, kY + 3);
  EXPECT_EQ(at(kX + 5, kY + 4), 0u) << "cut by its clip";
  EXPECT_EQ(at(kX + 6, kY + 3), 0u) << "past its right edge";

  // Moved: where it was and where it is, nothing else.
  target_.show({}, {{7, 10, 10, {0, 0, kLayer, kLayer}, 1}});
  EXPECT_EQ(flushed_.back(),
            (std::vector<PixelRect>{{kX + 10, kY + 10, 4, 4}, {kX + 2, kY + 2, 4, 2}}));
  EXPECT_EQ(at(kX + 5, kY + 3), 0u);
  EXPECT_EQ(at(kX + 12, kY + 12), 0xffffffu);

  // Unchanged, nothing to hand over; dropped, its place goes back to black.
  const size_t flushes = flushed_.size();
  target_.show({}, {{7, 10, 10, {0, 0, kLayer, kLayer}, 1}});
  EXPECT_EQ(flushed_.size(), flushes);
  target_.dropSprite(7);
  target_.show({}, {});
  EXPECT_EQ(flushed_.back(), (std::vector<PixelRect>{{kX + 10, kY + 10, 4, 4}}));
  EXPECT_EQ(at(kX + 12, kY + 12), 0u);
  EXPECT_FALSE(target_.updateSprite(8, 0, 4, nullptr, 0));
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
      const std::vector<uint32_t> pixels(16, step.pixel);
      ASSERT_TRUE(
          target_.updateSprite(7, 4, 4, reinterpret_cast<const uint8_t*>(pixels.data()), 16));
      handed = step.pixel;
    }
    target_.show({}, {{7, 2, 2, {0, 0, kLayer, kLayer}, step.alpha}});
    EXPECT_TRUE(near(at(kX + 3, kY + 3), step.level, step.level, step.level))
        << std::hex << at(kX + 3, kY + 3);
  }
  // Grown while faded: all of it faded.
  const std::vector<uint32_t> larger(64, 0xffffffffu);  // 8 x 8
  ASSERT_TRUE(target_.updateSprite(7, 8, 8, reinterpret_cast<const uint8_t*>(larger.data()), 32));
  target_.show({}, {{7, 2, 2, {0, 0, kLayer, kLayer}, 0.5}});
  EXPECT_TRUE(near(at(kX + 9, kY + 9), 128, 128, 128)) << std::hex << at(kX + 9, kY + 9);
}

TEST_F(SoftwareTargetTest, ASpriteChangedInPartShowsAndHandsOverThatPartAlone) {
  paintLayer({0, 0, kLayer, kLayer}, 0);
  std::vector<uint32_t> pixels(8 * 6, 0xffffffffu);  // 8 x 6, white
  const auto give = [&](const std::optional<PixelRect>& part) {
    const auto* data = reinterpret_cast<const uint8_t*>(pixels.data());
    return part ? target_.updateSpritePart(7, 8, 6, data, 8 * 4, *part)
                : target_.updateSprite(7, 8, 6, data, 8 * 4);
  };
  for (const double alpha : {1.0, 0.5}) {
    SCOPED_TRACE(alpha);
    std::fill(pixels.begin(), pixels.end(), 0xffffffffu);
    ASSERT_TRUE(give(std::nullopt));
    target_.show({}, {{7, 4, 4, {0, 0, kLayer, kLayer}, alpha}});
    // Its middle turns grey, its corner too but only the middle is said to have changed: the
    // corner keeps what it was handed before.
    for (int y = 2; y < 4; ++y)
      for (int x = 3; x < 6; ++x)
        pixels[size_t(y) * 8 + size_t(x)] = 0xff808080u;
    pixels[0] = 0xff808080u;
    ASSERT_TRUE(give(PixelRect{3, 2, 3, 2}));
    target_.show({}, {{7, 4, 4, {0, 0, kLayer, kLayer}, alpha}});
    EXPECT_EQ(flushed_.back(), (std::vector<PixelRect>{{kX + 7, kY + 6, 3, 2}}));
    const int white = int(std::lround(255 * alpha)), grey = int(std::lround(128 * alpha));
    EXPECT_TRUE(near(at(kX + 8, kY + 7), grey, grey, grey)) << std::hex << at(kX + 8, kY + 7);
    EXPECT_TRUE(near(at(kX + 4, kY + 4), white, white, white)) << std::hex << at(kX + 4, kY + 4);
    EXPECT_TRUE(near(at(kX + 11, kY + 9), white, white, white));
    // Two parts changed before one showing: both.
    pixels[8 * 6 - 1] = 0xff808080u;
    ASSERT_TRUE(give(PixelRect{0, 0, 1, 1}));
    ASSERT_TRUE(give(PixelRect{7, 5, 1, 1}));
    target_.show({}, {{7, 4, 4, {0, 0, kLayer, kLayer}, alpha}});
    EXPECT_TRUE(near(at(kX + 4, kY + 4), grey, grey, grey)) << std::hex << at(kX + 4, kY + 4);
    EXPECT_TRUE(near(at(kX + 11, kY + 9), grey, grey, grey)) << std::hex << at(kX + 11, kY + 9);
    // Moved as well as changed in part: where it was and all of where it is.
    ASSERT_TRUE(give(PixelRect{0, 0, 1, 1}));
    target_.show({}, {{7, 5, 4, {0, 0, kLayer, kLayer}, alpha}});
    EXPECT_EQ(flushed_.back(), (std::vector<PixelRect>{{kX + 4, kY + 4, 9, 6}}));
    EXPECT_TRUE(near(at(kX + 5, kY + 4), grey, grey, grey)) << std::hex << at(kX + 5, kY + 4);
  }
  // A part of a sprite of another size, or of none held, takes it whole.
  EXPECT_TRUE(target_.updateSpritePart(9, 8, 6, reinterpret_cast<const uint8_t*>(pixels.data()),
                                       8 * 4, {0, 0, 1, 1}));
  target_.show({}, {{9, 0, 0, {0, 0, kLayer, kLayer}, 1}});
  EXPECT_TRUE(near(at(kX + 6, kY + 5), 255, 255, 255)) << std::hex << at(kX + 6, kY + 5);
}

TEST_F(SoftwareTargetTest, ASpriteDrawnInTheTargetsMemoryShowsOnceHandedOver) {
  paintLayer({0, 0, kLayer, kLayer}, 0);
  uint32_t* memory = target_.spriteMemory(7, 4, 4);
  ASSERT_NE(memory, nullptr);
  std::fill_n(memory, 16, 0xffffffffu);
  // Not handed over yet: nothing of it shows, whatever the memory holds.
  target_.show({}, {{7, 2, 2, {0, 0, kLayer, kLayer}, 1}});
  EXPECT_EQ(at(kX + 3, kY + 3), 0u);
  const auto bytes = [&] { return reinterpret_cast<const uint8_t*>(memory); };
  ASSERT_TRUE(target_.updateSprite(7, 4, 4, bytes(), 16));
  target_.show({}, {{7, 2, 2, {0, 0, kLayer, kLayer}, 0.5}});
  EXPECT_TRUE(near(at(kX + 3, kY + 3), 128, 128, 128)) << std::hex << at(kX + 3, kY + 3);

  // Lent again at its size: what it took, to change in part while faded.
  ASSERT_EQ(target_.spriteMemory(7, 4, 4), memory);
  EXPECT_EQ(memory[15], 0xffffffffu);
  memory[5] = 0xff000000u;
  ASSERT_TRUE(target_.updateSpritePart(7, 4, 4, bytes(), 16, {1, 1, 1, 1}));
  target_.show({}, {{7, 2, 2, {0, 0, kLayer, kLayer}, 0.5}});
  EXPECT_EQ(at(kX + 3, kY + 3), 0u) << std::hex << at(kX + 3, kY + 3);
  EXPECT_TRUE(near(at(kX + 4, kY + 3), 128, 128, 128)) << std::hex << at(kX + 4, kY + 3);

  // At another size, and handed back as the size it was: refused.
  memory = target_.spriteMemory(7, 8, 8);
  ASSERT_NE(memory, nullptr);
  EXPECT_FALSE(target_.updateSprite(7, 4, 4, bytes(), 16));
  std::fill_n(memory, 64, 0xffffffffu);
  ASSERT_TRUE(target_.updateSprite(7, 8, 8, bytes(), 32));
  target_.show({}, {{7, 2, 2, {0, 0, kLayer, kLayer}, 0.5}});
  EXPECT_TRUE(near(at(kX + 9, kY + 9), 128, 128, 128)) << std::hex << at(kX + 9, kY + 9);
  EXPECT_EQ(target_.spriteMemory(8, 0, 4), nullptr);
}

// A banner's sprite that goes leaves its memory to the next one of about its size, which shows
// its own pixels only; one far smaller or larger gets memory of its own.
TEST_F(SoftwareTargetTest, ASpriteThatComesTakesTheMemoryOfOneThatWent) {
  paintLayer({0, 0, kLayer, kLayer}, 0);
  uint32_t* first = target_.spriteMemory(1, 10, 10);
  ASSERT_NE(first, nullptr);
  std::fill_n(first, 100, 0xffffffffu);
  ASSERT_TRUE(target_.updateSprite(1, 10, 10, reinterpret_cast<const uint8_t*>(first), 40));
  target_.dropSprite(1);
  EXPECT_NE(target_.spriteMemory(2, 2, 2), first) << "four words would hold a hundred";
  uint32_t* next = target_.spriteMemory(3, 9, 10);
  EXPECT_EQ(next, first);
  // Drawn whole as the compositor draws: cleared, then its own pixels.
  std::fill_n(next, 90, 0u);
  next[0] = 0xffffffffu;
  ASSERT_TRUE(target_.updateSprite(3, 9, 10, reinterpret_cast<const uint8_t*>(next), 36));
  target_.show({}, {{3, 2, 2, {0, 0, kLayer, kLayer}, 1}});
  EXPECT_EQ(at(kX + 2, kY + 2), 0xffffffu) << std::hex << at(kX + 2, kY + 2);
  EXPECT_EQ(at(kX + 5, kY + 5), 0u) << std::hex << at(kX + 5, kY + 5);
  target_.dropSprite(3);
  EXPECT_NE(target_.spriteMemory(4, 30, 30), first) << "a hundred words would not hold 900";
}

TEST_F(SoftwareTargetTest, RefusesPicturesItCannotTakeAndShowsNothingWithoutAWindow) {
  std::vector<uint8_t> plane(4, 0);
  EXPECT_FALSE(target_.updateVideo(0, {0, 2, plane.data(), plane.data(), plane.data(), 0, 0}));
  EXPECT_FALSE(target_.updateVideo(0, {2, 2, nullptr, plane.data(), plane.data(), 2, 1}));
  EXPECT_FALSE(target_.updateVideo(0, {100000, 2, plane.data(), plane.data(), plane.data(), 2, 1}));
  frame_.reset();
  target_.show({}, {});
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
    EXPECT_TRUE(target.resizeLayer(w, h));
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
  const auto paint = [&](const PixelRect& r, uint32_t pixel) {
    std::vector<uint32_t> pixels(size_t(r.width) * r.height, pixel);
    target.updateLayer(r, reinterpret_cast<const uint8_t*>(pixels.data()), r.width * 4);
    for (int y = r.y; y < r.y + r.height; ++y)
      std::fill_n(&layer[size_t(y) * kW + size_t(r.x)], r.width, pixel);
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
    target.show({grey.full}, {});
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
  ASSERT_TRUE(
      target.updateSprite(3, kSw, kSh, reinterpret_cast<const uint8_t*>(sprite.data()), kSw * 4));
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
    target.show({grey.full}, {{3, c.x, c.y, c.clip, c.alpha}});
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
