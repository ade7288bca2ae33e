#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/VideoView.h"

struct SwsContext;

namespace host {

// Converts a video's planar YUV 4:2:0 pictures (limited range BT.601, what swscale assumes for
// YUV without being told and how the kit converts the camera's pictures for pictures taken) to
// BGRA words at the picture's own size, for a target that scales them itself where they land:
// swscale's conversion without scaling is a fast path, its scaling into 32-bit pixels is not
// (four times the cost of the two steps together).
//
// swscale's SIMD code reads and writes rows in runs of 16 pixels, past the end of a shorter
// row: the rows written to are `rowPixels(width)` words apart, and source rows of another width
// are read from a copy with room after them. Main thread only, as the targets that use it.
class PictureConverter {
 public:
  PictureConverter() = default;
  ~PictureConverter();
  PictureConverter(const PictureConverter&) = delete;
  PictureConverter& operator=(const PictureConverter&) = delete;

  // Pictures larger than this a side are not taken (a camera's are a few thousand at most).
  static constexpr int kLargestSide = 8192;

  // Whether `planes` is a picture this converts: planes present, each side within 1 and
  // kLargestSide.
  static bool accepts(const ui::VideoPlanes& planes);
  // The words from one converted row's start to the next's for pictures `width` wide.
  static int rowPixels(int width) { return (width + 15) / 16 * 16; }

  // Converts `planes` (which accepts()) into `destination`: `planes.height` rows of
  // rowPixels(planes.width) words. False when swscale cannot.
  bool convert(const ui::VideoPlanes& planes, uint32_t* destination);

 private:
  SwsContext* scaler_ = nullptr;
  std::vector<uint8_t> staging_;
};

}  // namespace host
