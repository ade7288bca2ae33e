#pragma once

#include <cstdint>
#include <vector>

#include "platform/host/CompositorTarget.h"

namespace host {

// Scales a picture (32-bit pixels, B, G, R, A in memory) into a place of the window, bilinear
// as a renderer samples a texture: corners on corners, where libyuv's bilinear scaler puts them.
// Making the camera's picture larger to fill the window is most of what a new picture costs the
// window, and most of that is filtering along the rows: here the two source pixels of each
// column are picked by a table made once for the picture's width and the place's columns and
// mixed by one multiply-add of bytes, eight columns at a time. A picture made smaller, or kept
// at its width or height, goes through libyuv as before. Main thread only, as the target that
// holds it.
class PictureScaler {
 public:
  // Writes the part `cut` (in pixels of the scaled picture, inside it) of `from` (`width` x
  // `height`, rows `fromStride` bytes apart) scaled to `toWidth` x `toHeight`, at `to` (the
  // cut's first pixel; rows `toStride` bytes apart). With `portable`, one pixel at a time as on
  // any machine: what the fast path must give, for tests.
  void scale(const uint8_t* from,
             int fromStride,
             int width,
             int height,
             uint8_t* to,
             int toStride,
             int toWidth,
             int toHeight,
             const PixelRect& cut,
             bool portable = false);

 private:
  // Where each column of the cut samples the source: its left pixel and the right one's weight
  // (of 128), and for each four columns that the fast path takes, where it loads eight source
  // pixels and which of them are the columns' left and right ones.
  struct Columns {
    int width = -1, toWidth = -1, cutX = -1, cutWidth = -1;
    std::vector<int32_t> left;
    std::vector<int16_t> weight;
    std::vector<uint8_t> pairs;  // eight a column: 128 - weight and weight, for each channel
    std::vector<int32_t> loads;  // one a group
    std::vector<int32_t> picks;  // eight a group: each column's left pixel, then its right
    int groups = 0;              // leading groups of four the fast path may load for
  };
  void fitColumns(int width, int toWidth, int cutX, int cutWidth);
  void filterRow(const uint32_t* source, int width, uint32_t* out, bool portable) const;

  Columns columns_;
  std::vector<uint32_t> rows_[2];
};

}  // namespace host
