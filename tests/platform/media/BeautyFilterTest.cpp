// The beauty filter's look on a fixed 720 x 1280 picture (shaded skin with grain, eyes, a mouth
// and fine hair lines): the smoothed luma of the part with the features stays within a few
// levels of the kept reference pictures, the grain of flat skin is smoothed more at higher
// levels, the eyes stay dark and the chroma is left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/gfx/ImageCompare.h"
#include "platform/media/BeautyFilter.h"
#include "support/TestSupport.h"

namespace {

constexpr int kW = 720, kH = 1280;
// The part kept as reference: both eyes, the hair lines and the mouth on skin.
constexpr int kCropX = 232, kCropY = 400, kCrop = 256;

uint8_t clampByte(double v) {
  return uint8_t(std::lround(std::clamp(v, 0.0, 255.0)));
}

media::VideoFrame fixedPicture() {
  media::VideoFrame f(kW, kH);
  f.fill(128, 118, 150);
  uint32_t seed = 12345;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const double grain = double(int(seed >> 24) % 17 - 8);
      double v = 140 + 45 * std::sin(x * 0.013) * std::cos(y * 0.009) + grain;
      const double ex = (x < 360 ? x - 300 : x - 420) / 34.0, ey = (y - 500) / 18.0;
      if (ex * ex + ey * ey < 1)
        v = 35 + grain / 4;
      if (y >= 410 && y < 440 && x >= 240 && x < 480 && (y / 3) % 2 == 0)
        v = 50;
      if (y >= 600 && y < 614 && x >= 330 && x < 410)
        v = 90;
      f.y()[size_t(y) * kW + x] = clampByte(v);
    }
  }
  return f;
}

gfx::ImagePtr crop(const media::VideoFrame& f) {
  std::vector<uint8_t> rgba(size_t(kCrop) * kCrop * 4);
  for (int y = 0; y < kCrop; ++y) {
    for (int x = 0; x < kCrop; ++x) {
      const uint8_t v = f.y()[size_t(kCropY + y) * kW + kCropX + x];
      uint8_t* p = &rgba[(size_t(y) * kCrop + x) * 4];
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  }
  return gfx::Image::fromRGBA(kCrop, kCrop, rgba);
}

// The grain of a flat patch of skin: the mean step between neighbouring pixels (the slow
// shading adds well under one level to it).
double grainOf(const media::VideoFrame& f) {
  double sum = 0;
  int n = 0;
  for (int y = 900; y < 940; ++y) {
    for (int x = 100; x < 140; ++x) {
      const uint8_t* p = f.y() + size_t(y) * kW + x;
      sum += std::abs(int(p[1]) - int(p[0]));
      ++n;
    }
  }
  return sum / n;
}

TEST(BeautyFilterTest, TheLookStaysCloseToTheKeptReferences) {
  const media::VideoFrame original = fixedPicture();
  for (int tenth : {5, 10}) {
    SCOPED_TRACE(tenth);
    media::VideoFrame f = original;
    media::BeautyFilter filter;
    filter.apply(f, tenth / 10.0);
    gfx::ImageCompare::Options options;
    options.channelTolerance = 3;
    options.maxDifferingShare = 0.002;
    const auto result = gfx::ImageCompare::compareWithFile(
        *crop(f),
        testsupport::sourceDir() / "tests/platform/media/reference" /
            ("beauty_level" + std::to_string(tenth) + ".png"),
        options);
    EXPECT_TRUE(result) << result.message;
    // Grain on flat skin is smoothed; the eyes stay dark against the skin around them.
    EXPECT_LT(grainOf(f), grainOf(original) * 0.6);
    EXPECT_LT(f.y()[size_t(500) * kW + 300], 60);
  }
}

TEST(BeautyFilterTest, AHigherLevelSmoothsMoreAndTheChromaIsUntouched) {
  const media::VideoFrame original = fixedPicture();
  media::VideoFrame f = original;
  media::VideoFrame strong = original;
  media::BeautyFilter filter;
  filter.apply(f, 0.0);
  filter.apply(strong, 1.0);
  EXPECT_LT(grainOf(strong), grainOf(f));
  EXPECT_TRUE(std::equal(f.u(), f.u() + size_t(kW / 2) * (kH / 2), original.u()));
  EXPECT_TRUE(std::equal(f.v(), f.v() + size_t(kW / 2) * (kH / 2), original.v()));
}

TEST(BeautyFilterTest, AFlatPictureOfAnySizeStaysAsItWas) {
  const int sizes[][2] = {{2, 2}, {4, 6}, {64, 2}, {2, 64}, {720, 1280}, {1080, 1920}};
  for (const auto& size : sizes) {
    media::VideoFrame f(size[0], size[1]);
    f.fill(173, 128, 128);
    media::BeautyFilter filter;
    filter.apply(f, 1.0);
    const uint8_t* y = f.y();
    EXPECT_TRUE(std::all_of(y, y + size_t(size[0]) * size[1], [](uint8_t v) { return v == 173; }))
        << size[0] << "x" << size[1];
  }
}

}  // namespace
