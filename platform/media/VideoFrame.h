#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace media {

// One picture in planar YUV 4:2:0 (I420), tightly packed: Y (width x height), then U and V
// (each (width/2) x (height/2)). Width and height are even.
class VideoFrame {
 public:
  VideoFrame() = default;
  VideoFrame(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return data_.empty(); }

  uint8_t* y() { return data_.data(); }
  uint8_t* u() { return data_.data() + lumaSize(); }
  uint8_t* v() { return data_.data() + lumaSize() + chromaSize(); }
  const uint8_t* y() const { return data_.data(); }
  const uint8_t* u() const { return data_.data() + lumaSize(); }
  const uint8_t* v() const { return data_.data() + lumaSize() + chromaSize(); }
  int strideY() const { return width_; }
  int strideUV() const { return width_ / 2; }

  // Fills the picture with one colour.
  void fill(uint8_t y, uint8_t u, uint8_t v);

  // Capture time in milliseconds on the kit's monotonic clock.
  int64_t timeMs = 0;

 private:
  size_t lumaSize() const { return size_t(width_) * size_t(height_); }
  size_t chromaSize() const { return size_t(width_ / 2) * size_t(height_ / 2); }

  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> data_;
};

}  // namespace media
