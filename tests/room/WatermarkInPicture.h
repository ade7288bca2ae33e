#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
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

// Expects the watermark in `after` and not in the pictures `before` it, at `mark` (video
// pixels). Which of the camera's pictures a moment of the recording holds depends on how many
// a busy machine dropped, and the camera's own picture can be dark where the body would be: a
// watermark there from the start darkens every picture before, so one clear one is enough.
inline void expectWatermarkOnlyAfter(const std::vector<std::vector<uint8_t>>& before,
                                     const std::vector<uint8_t>& after,
                                     int width,
                                     const gfx::Rect& mark) {
  const gfx::Rect body{mark.x() + 4, mark.midY() - 5, 7, 10};
  const gfx::Rect beside{mark.x() - 12, mark.midY() - 5, 7, 10};
  const double insideAfter = meanLuma(after, width, body);
  const double besideAfter = meanLuma(after, width, beside);
  EXPECT_LT(insideAfter, 0.6 * besideAfter)
      << "the watermark's body: " << insideAfter << " beside " << besideAfter;
  bool clear = false;
  std::string seen;
  for (const auto& picture : before) {
    const double insideLuma = meanLuma(picture, width, body);
    const double besideLuma = meanLuma(picture, width, beside);
    clear = clear || insideLuma > 0.75 * besideLuma;
    seen += " " + std::to_string(insideLuma) + " beside " + std::to_string(besideLuma) + ";";
  }
  EXPECT_TRUE(clear) << "a watermark before the topic:" << seen;
}

}  // namespace roomtest
