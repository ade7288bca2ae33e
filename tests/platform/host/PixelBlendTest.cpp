#include "platform/host/PixelBlend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using host::PixelBlend;

uint32_t pixel(int b, int g, int r, int a) {
  return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24;
}

uint32_t blendOne(uint32_t from, uint32_t to, int level) {
  PixelBlend::over(reinterpret_cast<const uint8_t*>(&from), 4, reinterpret_cast<uint8_t*>(&to), 4,
                   1, 1, level);
  return to;
}

// A premultiplied pixel: no colour channel above the alpha.
uint32_t premultiplied(std::mt19937& random) {
  const int a = int(random() % 256);
  const auto channel = [&] { return a == 0 ? 0 : int(random() % uint32_t(a + 1)); };
  return pixel(channel(), channel(), channel(), a);
}

TEST(PixelBlendTest, BlendsPremultipliedPixelsAsTheFormulaSays) {
  const uint32_t grey = pixel(100, 150, 200, 255);
  const struct {
    const char* what;
    uint32_t from;
    int level;
    uint32_t expected;
  } cases[] = {
      {"clear leaves the window as it was", 0, 255, grey},
      {"opaque covers it", pixel(1, 2, 3, 255), 255, pixel(1, 2, 3, 255)},
      {"half-transparent white", pixel(128, 128, 128, 128), 255, pixel(178, 203, 228, 255)},
      {"opaque white faded to half", pixel(255, 255, 255, 255), 128, pixel(178, 203, 228, 255)},
      {"faded to nothing", pixel(255, 255, 255, 255), 0, grey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(blendOne(c.from, grey, c.level), c.expected);
  }

  // Any premultiplied pixel at any level: within rounding of the exact value (half a level,
  // and once more for the fade, rounded before the blend).
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    const uint32_t from = premultiplied(random), to = random();
    const int level = int(random() % 256);
    const uint32_t got = blendOne(from, to, level);
    const double fade = level / 255.0;
    const double alpha = ((from >> 24) & 0xff) * fade;
    for (int k = 0; k < 4; ++k) {
      const double s = ((from >> (8 * k)) & 0xff) * fade;
      const double d = (to >> (8 * k)) & 0xff;
      const double exact = std::min(255.0, s + d * (255 - alpha) / 255);
      ASSERT_LE(std::abs(double((got >> (8 * k)) & 0xff) - exact), level == 255 ? 0.5 : 1.5)
          << std::hex << from << " over " << to << " at " << std::dec << level;
    }
  }
}

// The fast path (eight pixels at a time, skipping clear ones and copying opaque ones) gives
// what the pixel-at-a-time path gives, for every width's tail, offset and row stride.
TEST(PixelBlendTest, TheFastPathGivesWhatThePortableOneGives) {
  std::mt19937 random(11);
  constexpr int kRows = 3, kStride = 48;  // words
  for (const int level : {255, 204, 128, 1}) {
    for (int width = 1; width <= 40; ++width) {
      for (const int offset : {0, 1, 3}) {
        std::vector<uint32_t> from(size_t(kRows) * kStride), to(from.size());
        for (size_t i = 0; i < from.size(); ++i) {
          // Runs of clear and of opaque pixels among any others.
          const size_t run = (i / 8) % 4;
          from[i] = run == 0   ? 0
                    : run == 1 ? premultiplied(random) | 0xff000000u
                               : premultiplied(random);
          to[i] = random();
        }
        std::vector<uint32_t> expected = to;
        const auto* source = reinterpret_cast<const uint8_t*>(from.data() + offset);
        PixelBlend::over(source, kStride * 4, reinterpret_cast<uint8_t*>(to.data() + offset),
                         kStride * 4, width, kRows, level);
        PixelBlend::over(source, kStride * 4, reinterpret_cast<uint8_t*>(expected.data() + offset),
                         kStride * 4, width, kRows, level, true);
        ASSERT_EQ(to, expected) << "level " << level << ", width " << width << ", offset "
                                << offset;
      }
    }
  }
}

}  // namespace
