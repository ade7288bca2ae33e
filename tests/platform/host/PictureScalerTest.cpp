#include "platform/host/PictureScaler.h"

#include <gtest/gtest.h>
#include <libyuv/scale_argb.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using host::PictureScaler;
using host::PixelRect;

struct Scaled {
  std::vector<uint32_t> pixels;  // the cut, rows of its width, framed by a border left alone
  int stride = 0;                // in pixels
};

constexpr uint32_t kUntouched = 0x5a5a5a5a;
constexpr int kBorder = 3;

std::vector<uint32_t> noise(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint32_t> out(size_t(width) * size_t(height));
  for (auto& p : out)
    p = random();
  return out;
}

// A picture's pixels ending where readable memory ends: a read past its last pixel faults.
class GuardedPicture {
 public:
  explicit GuardedPicture(const std::vector<uint32_t>& pixels) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t bytes = pixels.size() * 4;
    size_ = (bytes + page - 1) / page * page + page;
    memory_ = static_cast<uint8_t*>(
        mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (memory_ == MAP_FAILED)
      std::abort();
    mprotect(memory_ + size_ - page, page, PROT_NONE);
    pixels_ = memory_ + size_ - page - bytes;
    std::memcpy(pixels_, pixels.data(), bytes);
  }
  ~GuardedPicture() { munmap(memory_, size_); }
  GuardedPicture(const GuardedPicture&) = delete;
  GuardedPicture& operator=(const GuardedPicture&) = delete;
  const uint8_t* pixels() const { return pixels_; }

 private:
  uint8_t* memory_ = nullptr;
  uint8_t* pixels_ = nullptr;
  size_t size_ = 0;
};

// The cut written into memory with a border round it that nothing may touch.
Scaled scaleWith(PictureScaler& scaler,
                 const std::vector<uint32_t>& from,
                 int width,
                 int height,
                 int toWidth,
                 int toHeight,
                 const PixelRect& cut,
                 bool portable) {
  Scaled s;
  s.stride = cut.width + 2 * kBorder;
  s.pixels.assign(size_t(s.stride) * size_t(cut.height + 2 * kBorder), kUntouched);
  auto* at = reinterpret_cast<uint8_t*>(&s.pixels[size_t(kBorder) * size_t(s.stride) + kBorder]);
  const GuardedPicture picture(from);
  scaler.scale(picture.pixels(), width * 4, width, height, at, s.stride * 4, toWidth, toHeight, cut,
               portable);
  return s;
}

Scaled scaleWithLibyuv(const std::vector<uint32_t>& from,
                       int width,
                       int height,
                       int toWidth,
                       int toHeight,
                       const PixelRect& cut) {
  std::vector<uint32_t> whole(size_t(toWidth) * size_t(toHeight));
  libyuv::ARGBScale(reinterpret_cast<const uint8_t*>(from.data()), width * 4, width, height,
                    reinterpret_cast<uint8_t*>(whole.data()), toWidth * 4, toWidth, toHeight,
                    libyuv::kFilterBilinear);
  Scaled s;
  s.stride = cut.width + 2 * kBorder;
  s.pixels.assign(size_t(s.stride) * size_t(cut.height + 2 * kBorder), kUntouched);
  for (int y = 0; y < cut.height; ++y) {
    for (int x = 0; x < cut.width; ++x)
      s.pixels[size_t(y + kBorder) * size_t(s.stride) + size_t(x + kBorder)] =
          whole[size_t(cut.y + y) * size_t(toWidth) + size_t(cut.x + x)];
  }
  return s;
}

int largestChannelGap(const Scaled& a, const Scaled& b) {
  int gap = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    for (int k = 0; k < 32; k += 8)
      gap =
          std::max(gap, std::abs(int((a.pixels[i] >> k) & 0xff) - int((b.pixels[i] >> k) & 0xff)));
  }
  return gap;
}

struct Case {
  const char* what;
  int width, height, toWidth, toHeight;
  PixelRect cut;
};

// The camera's picture filling the window in both turns of the screen, a few odd shapes, and
// cuts that end at the right edge or hold a number of columns the fast path does not take in
// fours.
const Case kCases[] = {
    {"the live room, whole", 480, 860, 549, 976, {0, 0, 549, 976}},
    {"the live room turned, a cut", 860, 480, 976, 549, {123, 40, 301, 77}},
    {"a cut at the right edge", 480, 860, 549, 976, {500, 900, 49, 76}},
    {"three columns", 480, 860, 549, 976, {200, 10, 3, 5}},
    {"a narrow picture", 9, 7, 40, 33, {0, 0, 40, 33}},
    {"eight columns", 8, 8, 13, 11, {1, 1, 11, 9}},
    {"twice the size", 64, 48, 128, 96, {5, 3, 117, 90}},
    {"a tiny picture", 3, 2, 17, 9, {0, 0, 17, 9}},
};

TEST(PictureScalerTest, TheFastPathGivesWhatOnePixelAtATimeGives) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto from = noise(c.width, c.height, 7);
    PictureScaler fast, portable;
    const Scaled a = scaleWith(fast, from, c.width, c.height, c.toWidth, c.toHeight, c.cut, false);
    const Scaled b =
        scaleWith(portable, from, c.width, c.height, c.toWidth, c.toHeight, c.cut, true);
    EXPECT_EQ(a.pixels, b.pixels);
    // The border round the cut is left as it was.
    EXPECT_EQ(a.pixels.front(), kUntouched);
    EXPECT_EQ(a.pixels.back(), kUntouched);
  }
}

// Sampled where libyuv samples: the same places of the source, the same mix of them, within the
// rounding of libyuv's own weights (which sum to 127 of 128 along the rows).
TEST(PictureScalerTest, ItSamplesWhereLibyuvDoes) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto from = noise(c.width, c.height, 11);
    PictureScaler scaler;
    const Scaled ours =
        scaleWith(scaler, from, c.width, c.height, c.toWidth, c.toHeight, c.cut, false);
    EXPECT_LE(largestChannelGap(
                  ours, scaleWithLibyuv(from, c.width, c.height, c.toWidth, c.toHeight, c.cut)),
              3);
  }
}

TEST(PictureScalerTest, OneColourStaysThatColourAndAPictureMadeSmallerIsLibyuvs) {
  const std::vector<uint32_t> grey(480 * 860, 0xff80c0ffu);
  PictureScaler scaler;
  const Scaled s = scaleWith(scaler, grey, 480, 860, 549, 976, {0, 0, 549, 976}, false);
  for (int y = 0; y < 976; ++y) {
    for (int x = 0; x < 549; ++x)
      ASSERT_EQ(s.pixels[size_t(y + kBorder) * size_t(s.stride) + size_t(x + kBorder)], 0xff80c0ffu)
          << x << "," << y;
  }
  const auto from = noise(549, 976, 3);
  for (const PixelRect cut : {PixelRect{0, 0, 480, 860}, PixelRect{100, 200, 50, 60}}) {
    const Scaled ours = scaleWith(scaler, from, 549, 976, 480, 860, cut, false);
    EXPECT_EQ(ours.pixels, scaleWithLibyuv(from, 549, 976, 480, 860, cut).pixels);
  }
}

}  // namespace
