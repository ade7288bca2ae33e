#pragma once

#include <cstdint>

#include "platform/ui/VideoView.h"

namespace host {

// Converts a video's planar YUV 4:2:0 pictures (limited range BT.601, how the kit converts the
// camera's pictures for pictures taken) to BGRA words at the picture's own size, rows `width`
// words apart, for a target that scales them itself where they land. Main thread only, as the
// targets that use it.
class PictureConverter {
 public:
  // Pictures larger than this a side are not taken (a camera's are a few thousand at most).
  static constexpr int kLargestSide = 8192;

  // Whether `planes` is a picture this converts: planes present, each side within 1 and
  // kLargestSide.
  static bool accepts(const ui::VideoPlanes& planes);

  // Converts `planes` (which accepts()) into `destination`: `planes.height` rows of
  // `planes.width` words. False when it cannot.
  static bool convert(const ui::VideoPlanes& planes, uint32_t* destination);
};

}  // namespace host
