#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gfx/Geometry.h"

// Whether the topic watermark is in a decoded I420 picture: its dark body, left of its text
// (which starts 10 points in), against the picture just left of the watermark in the same frame.
// The synthetic camera's colours drift over the picture and over time, so only a comparison
// within one frame holds on any machine.
namespace roomtest {

// The mean luma of a rectangle of an I420 picture of `width` columns.
inline double meanLuma(const std::vector<uint8_t>& picture, int width, const gfx::Rect& r) {
  double sum = 0;
  int count = 0;
  for (int y = int(r.y()); y < int(r.maxY()); ++y) {
    for (int x = int(r.x()); x < int(r.maxX()); ++x) {
      sum += picture[size_t(y) * width + x];
      ++count;
    }
  }
  return count ? sum / count : 0;
}

// Expects no watermark in `before` and the watermark in `after`, at `mark` (video pixels).
inline void expectWatermarkOnlyAfter(const std::vector<uint8_t>& before,
                                     const std::vector<uint8_t>& after,
                                     int width,
                                     const gfx::Rect& mark) {
  const gfx::Rect body{mark.x() + 4, mark.midY() - 5, 7, 10};
  const gfx::Rect beside{mark.x() - 12, mark.midY() - 5, 7, 10};
  const double insideAfter = meanLuma(after, width, body);
  const double besideAfter = meanLuma(after, width, beside);
  const double insideBefore = meanLuma(before, width, body);
  const double besideBefore = meanLuma(before, width, beside);
  EXPECT_LT(insideAfter, 0.6 * besideAfter)
      << "the watermark's body: " << insideAfter << " beside " << besideAfter;
  EXPECT_GT(insideBefore, 0.75 * besideBefore)
      << "no watermark before the topic: " << insideBefore << " beside " << besideBefore;
}

}  // namespace roomtest
