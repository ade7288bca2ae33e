#pragma once

#include <gtest/gtest.h>

#include <algorithm>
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

// The watermark's dark body, and the picture just left of it, at `mark` (video pixels).
inline gfx::Rect watermarkBody(const gfx::Rect& mark) {
  return {mark.x() + 4, mark.midY() - 5, 7, 10};
}
inline gfx::Rect besideWatermark(const gfx::Rect& mark) {
  return {mark.x() - 12, mark.midY() - 5, 7, 10};
}

inline bool holdsWatermark(const std::vector<uint8_t>& picture, int width, const gfx::Rect& mark) {
  return meanLuma(picture, width, watermarkBody(mark)) <
         0.6 * meanLuma(picture, width, besideWatermark(mark));
}

// Expects the watermark in one of the pictures `after` the topic was chosen, and not in the
// pictures `before` it, at `mark` (video pixels).
//
// Which picture of the recording is the first to hold the watermark is the first one the capture
// thread worked on after the topic was chosen; how far into the recording that lies depends on
// how many pictures a busy machine left queued or dropped (up to the next key frame), so the
// pictures after are searched for it rather than looked at a fixed time after the choice.
// The camera's own picture can be dark where the body would be: a watermark there from the start
// darkens every picture before, so one clear one is enough.
inline void expectWatermarkOnlyAfter(const std::vector<std::vector<uint8_t>>& before,
                                     const std::vector<std::vector<uint8_t>>& after,
                                     int width,
                                     const gfx::Rect& mark) {
  ASSERT_FALSE(after.empty());
  const bool shown = std::any_of(after.begin(), after.end(), [&](const auto& picture) {
    return holdsWatermark(picture, width, mark);
  });
  EXPECT_TRUE(shown) << "no picture after the topic holds the watermark: the last's "
                     << meanLuma(after.back(), width, watermarkBody(mark)) << " beside "
                     << meanLuma(after.back(), width, besideWatermark(mark));
  bool clear = false;
  std::string seen;
  for (const auto& picture : before) {
    const double insideLuma = meanLuma(picture, width, watermarkBody(mark));
    const double besideLuma = meanLuma(picture, width, besideWatermark(mark));
    clear = clear || insideLuma > 0.75 * besideLuma;
    seen += " " + std::to_string(insideLuma) + " beside " + std::to_string(besideLuma) + ";";
  }
  EXPECT_TRUE(clear) << "a watermark before the topic:" << seen;
}

}  // namespace roomtest
