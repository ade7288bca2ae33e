#pragma once

#include <cstddef>
#include <cstdint>

// Cuts a fuzz input into pieces the way a network might deliver it. The first byte seeds the
// piece sizes (1 to 64 bytes, varying); the rest is the stream.
class ChunkPlan {
 public:
  ChunkPlan(const uint8_t* data, size_t size)
      : state_(size ? data[0] : 0), data_(size ? data + 1 : data), size_(size ? size - 1 : 0) {}

  const uint8_t* stream() const { return data_; }
  size_t streamSize() const { return size_; }

  // Calls `piece(pointer, length)` for consecutive pieces covering the stream.
  template <typename F>
  void forEachPiece(F&& piece) {
    size_t offset = 0;
    while (offset < size_) {
      state_ = state_ * 1103515245u + 12345u;
      size_t length = 1 + (state_ >> 16) % 64;
      if (length > size_ - offset)
        length = size_ - offset;
      piece(data_ + offset, length);
      offset += length;
    }
  }

 private:
  uint32_t state_;
  const uint8_t* data_;
  size_t size_;
};
