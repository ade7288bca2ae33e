#pragma once

#include <string>
#include <vector>

#include "platform/media/AvDeviceInput.h"
#include "platform/media/VideoFrame.h"

struct SwsContext;

namespace media {

// Reads a V4L2 camera through libavdevice and hands out I420 frames. Asks for the preset size
// first and falls back to the smaller presets when the camera cannot deliver it.
class CameraReader {
 public:
  CameraReader() = default;
  ~CameraReader();
  CameraReader(const CameraReader&) = delete;
  CameraReader& operator=(const CameraReader&) = delete;

  // `sizes` are tried in order ("1280x720", ...). Answers false with a reason.
  // `inputFormat` is the libavdevice input; tests give "lavfi" and a filter graph as `path`.
  bool open(const std::string& path,
            const std::vector<std::string>& sizes,
            int frameRate,
            std::string* error,
            const char* inputFormat = "video4linux2");
  void close();
  bool isOpen() const { return input_.isOpen(); }
  int width() const { return width_; }
  int height() const { return height_; }

  // Blocks until the camera delivers a frame (the camera paces capture).
  bool read(VideoFrame& out);

 private:
  AvDeviceInput input_;
  SwsContext* sws_ = nullptr;
  int width_ = 0, height_ = 0;
};

}  // namespace media
